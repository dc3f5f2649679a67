// HTTP POST over libcurl.
#include "platform/http_post.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {

namespace {

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// libcurl's global set-up is not thread-safe before 7.84 and must happen once.
void InitialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    HttpAnswer answer;
    const std::atomic<bool>* cancelFlag = nullptr;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string& body = transfer->answer.body;
    body.append(data, std::min(bytes, kHttpAnswerBodyLimit - std::min(body.size(), kHttpAnswerBodyLimit)));
    return bytes;
}

std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    constexpr std::string_view kRetryAfter = "retry-after:";
    if (line.size() > kRetryAfter.size() && Lowered(line.substr(0, kRetryAfter.size())) == kRetryAfter) {
        line.remove_prefix(kRetryAfter.size());
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (!line.empty() && blank(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && blank(line.back())) {
            line.remove_suffix(1);
        }
        transfer->answer.retryAfter.assign(line);
    }
    return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->cancelFlag != nullptr && transfer->cancelFlag->load(std::memory_order_relaxed) ? 1 : 0;
}

class CurlPoster final : public HttpPoster {
public:
    CurlPoster(const std::atomic<bool>* cancelFlag, HttpPosterLimits limits)
        : m_cancelFlag(cancelFlag), m_limits(limits) {}

    HttpAnswer Post(const std::string& url, std::string_view contentType, const std::string& body) override {
        InitialiseCurl();
        Transfer transfer;
        transfer.cancelFlag = m_cancelFlag;
        CURL* curl = curl_easy_init();
        if (curl == nullptr) {
            transfer.answer.error = "the HTTP library could not be started";
            return transfer.answer;
        }
        const std::string header = "Content-Type: " + std::string(contentType);
        curl_slist* headers = curl_slist_append(nullptr, header.c_str());
        headers = curl_slist_append(headers, "Expect:");  // the body goes at once, without a round trip first
        char errorText[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_limits.connectTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(m_limits.totalTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vorlane");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        // A proxy set for the user's traffic has no business with this machine's own addresses.
        if (IsLoopbackHost(HostOfHttpAddress(url))) {
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        }
        const CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            transfer.answer.status = static_cast<int>(status);
        } else {
            transfer.answer.status = 0;
            transfer.answer.error = code == CURLE_ABORTED_BY_CALLBACK ? std::string("cancelled")
                                    : errorText[0] != '\0'            ? std::string(errorText)
                                                                      : std::string(curl_easy_strerror(code));
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return transfer.answer;
    }

private:
    const std::atomic<bool>* m_cancelFlag;
    HttpPosterLimits m_limits;
};

}  // namespace

std::unique_ptr<HttpPoster> MakeHttpPoster(const std::atomic<bool>* cancelFlag, HttpPosterLimits limits) {
    return std::make_unique<CurlPoster>(cancelFlag, limits);
}

std::string HostOfHttpAddress(std::string_view address) {
    const std::string lowered = Lowered(address.substr(0, 8));
    std::size_t start = 0;
    if (lowered.starts_with("https://")) {
        start = 8;
    } else if (lowered.starts_with("http://")) {
        start = 7;
    } else {
        return {};
    }
    std::string_view authority = address.substr(start);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string() : Lowered(authority.substr(1, close - 1));
    }
    return Lowered(authority.substr(0, authority.find(':')));
}

bool IsLoopbackHost(std::string_view host) {
    std::string name = Lowered(host);
    if (name.ends_with('.')) {
        name.pop_back();  // the fully qualified form of the same name
    }
    if (name == "localhost") {
        return true;
    }
    in_addr v4{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return ::inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace platform

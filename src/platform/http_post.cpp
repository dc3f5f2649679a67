// HTTP POST over libcurl, loaded when the first request is made.
#include "platform/http_post.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace platform {

namespace {

// Sends one blocking POST per call through libcurl, whose functions are looked up at run time and
// kept in a table shared by the whole process. Post fetches that table, sets up a fresh handle,
// and lets libcurl call back into a Transfer on its own stack, where the body, the Retry-After
// value and the cancel flag meet. Failures come back as text in the answer with status 0, not as
// exceptions of their own. The address helpers at the end work on text alone and decide whether a
// proxy is bypassed.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char holds for bytes above 127 where it is signed.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// The functions of libcurl this file calls. The library is loaded on the first request, not with
// the program: with the TLS, Kerberos and LDAP libraries it brings, it would add some 7 MiB to
// every run, and only a run that tells IndexNow posts anything.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    std::string problem;  // why it could not be loaded; "" when it was
};

// Function is deduced from the table's field, so the cast always matches the type declared for
// that symbol. A missing symbol leaves the field null and gives false.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));  // NOLINT(*-reinterpret-cast): dlsym's way
    return function != nullptr;
}

// Failure is told through `problem` alone: some pointers may be set and others null by then, so a
// caller must look at `problem` before calling through any of them.
CurlLibrary LoadCurl() {
    CurlLibrary curl;
    // The library of the development files the program was built with, or the same interface
    // built on GnuTLS. It stays loaded for the life of the process.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        library = ::dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL);
    }
    if (library == nullptr) {
        curl.problem = "the HTTP library libcurl could not be loaded (Debian: apt-get install libcurl4)";
        return curl;
    }
    // The chain stops at the first symbol that is missing, and the fields after it stay null.
    const bool found =
        Find(library, "curl_global_init", curl.globalInit) && Find(library, "curl_easy_init", curl.easyInit) &&
        Find(library, "curl_easy_setopt", curl.easySetopt) && Find(library, "curl_easy_perform", curl.easyPerform) &&
        Find(library, "curl_easy_getinfo", curl.easyGetinfo) &&
        Find(library, "curl_easy_strerror", curl.easyStrerror) &&
        Find(library, "curl_easy_cleanup", curl.easyCleanup) && Find(library, "curl_slist_append", curl.slistAppend) &&
        Find(library, "curl_slist_free_all", curl.slistFreeAll);
    if (!found) {
        curl.problem = "the HTTP library libcurl is too old";
        return curl;
    }
    // libcurl's global set-up is not thread-safe before 7.84 and must happen once: here, under
    // the static's own guard.
    if (curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        curl.problem = "the HTTP library could not be started";
    }
    return curl;
}

// The static is initialised once even when several threads arrive together, the others waiting for
// the first. A failed load is kept as well: later requests get the same problem text without
// another try.
const CurlLibrary& Curl() {
    static const CurlLibrary library = LoadCurl();
    return library;
}

// Lives on the stack of Post for one request; the callbacks receive its address as their user
// pointer.
struct Transfer {
    HttpAnswer answer;
    const std::atomic<bool>* cancelFlag = nullptr;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string& body = transfer->answer.body;
    // Keeps only what still fits: with 4000 bytes held and 200 arriving, 4096 - 4000 leaves room
    // for 96. The inner min keeps the unsigned subtraction from wrapping below zero.
    body.append(data, std::min(bytes, kHttpAnswerBodyLimit - std::min(body.size(), kHttpAnswerBodyLimit)));
    // Reports the whole run as taken even when part was dropped; a smaller number would make
    // libcurl abort the transfer with a write error.
    return bytes;
}

// libcurl passes one complete header line per call, line end included, so "Retry-After: 120\r\n"
// is stored as "120". If the header comes more than once, the last one stays.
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

// A result other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Post turns into
// "cancelled". Relaxed order is enough, as no other data is read on the strength of the flag.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->cancelFlag != nullptr && transfer->cancelFlag->load(std::memory_order_relaxed) ? 1 : 0;
}

// Holds the cancel flag by pointer without owning it, so the flag must outlive the poster.
class CurlPoster final : public HttpPoster {
public:
    CurlPoster(const std::atomic<bool>* cancelFlag, HttpPosterLimits limits)
        : m_cancelFlag(cancelFlag), m_limits(limits) {}

    HttpAnswer Post(const std::string& url, std::string_view contentType, const std::string& body) override {
        const CurlLibrary& library = Curl();
        Transfer transfer;
        transfer.cancelFlag = m_cancelFlag;
        if (!library.problem.empty()) {
            transfer.answer.error = library.problem;
            return transfer.answer;
        }
        CURL* curl = library.easyInit();
        if (curl == nullptr) {
            transfer.answer.error = "the HTTP library could not be started";
            return transfer.answer;
        }
        const std::string header = "Content-Type: " + std::string(contentType);
        curl_slist* headers = library.slistAppend(nullptr, header.c_str());
        headers = library.slistAppend(headers, "Expect:");  // the body goes at once, without a round trip first
        // libcurl writes here during the transfer, so the buffer must last as long as the handle
        // uses it. It starts zeroed so that an empty text can be told from a message.
        char errorText[CURL_ERROR_SIZE] = {};
        library.easySetopt(curl, CURLOPT_URL, url.c_str());
        library.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        library.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        library.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        library.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its time-outs, which would disturb a program with
        // several threads.
        library.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
        // easy_setopt is variadic and converts nothing, so numbers must be passed as exactly the
        // type the option reads, here long.
        library.easySetopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_limits.connectTimeout.count()));
        library.easySetopt(curl, CURLOPT_TIMEOUT, static_cast<long>(m_limits.totalTimeout.count()));
        library.easySetopt(curl, CURLOPT_USERAGENT, "Vorlane");
        library.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
        library.easySetopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so `body` must stay unchanged until the transfer ends.
        // The explicit size lets it contain zero bytes.
        library.easySetopt(curl, CURLOPT_POSTFIELDS, body.data());
        library.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        library.easySetopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
        library.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
        library.easySetopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
        library.easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
        // Progress reports are off by default, and CheckCancel would then not be called.
        library.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
        library.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
        library.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
        library.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
        // A proxy set for the user's traffic has no business with this machine's own addresses.
        if (IsLoopbackHost(HostOfHttpAddress(url))) {
            library.easySetopt(curl, CURLOPT_NOPROXY, "*");
        }
        const CURLcode code = library.easyPerform(curl);
        // CURLE_OK means an answer arrived, whatever it says: a 404 or 500 also lands here, with
        // its status.
        if (code == CURLE_OK) {
            long status = 0;
            library.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            transfer.answer.status = static_cast<int>(status);
        } else {
            transfer.answer.status = 0;
            // Cancelling comes first, then libcurl's detailed message for this transfer, then the
            // general text for the code.
            transfer.answer.error = code == CURLE_ABORTED_BY_CALLBACK ? std::string("cancelled")
                                    : errorText[0] != '\0'            ? std::string(errorText)
                                                                      : std::string(library.easyStrerror(code));
        }
        // The handle refers to the list without owning it, so it is freed separately, and only
        // after the transfer.
        library.slistFreeAll(headers);
        library.easyCleanup(curl);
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
        // For "[::1]:8080" the bracket closes at 4, and the three characters from 1 on are "::1".
        // An unclosed bracket gives "".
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

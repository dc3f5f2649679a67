// The IndexNow protocol: key, key file, request body, answers and retries.
#include "sitemap/index_now.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/output_file.h"
#include "sitemap/website_address.h"

namespace sitemap {

namespace {

// Both bounds are inclusive. The upper one also sizes the read of an existing key file in
// WriteIndexNowKeyFile, and IndexNowKeyProblem spells both numbers out in its message, so all
// three change together.
constexpr std::size_t kMinKeyLength = 8;
constexpr std::size_t kMaxKeyLength = 128;

// Plain range comparisons keep the answer independent of the locale, and the bytes of a non-ASCII
// character fall outside each range.
bool IsKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The waiter a client starts with: it sleeps the whole time and returns true, so it never cancels
// a submission.
bool SleepFor(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
    return true;
}

// A file of the key's name whose content is the key, perhaps followed by one line break as an
// editor leaves it.
bool HoldsKey(std::string_view content, std::string_view key) {
    // At most one line break is dropped, and a '\r' only in front of the '\n': "KEY\r\n" matches,
    // while "KEY\n\n" and "KEY\r" do not.
    if (content.ends_with('\n')) {
        content.remove_suffix(1);
        if (content.ends_with('\r')) {
            content.remove_suffix(1);
        }
    }
    return content == key;
}

// The first bytes of the file, up to `limit`; false when it cannot be read.
bool ReadStart(const std::string& path, std::size_t limit, std::string& content) {
    // With O_NOFOLLOW a symbolic link under this name makes open fail, so the caller reports a
    // failure instead of reading the link's target.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    // One byte beyond the limit shows that a file is too long. With a limit of 130 a longer file
    // gives 131 bytes, which still leaves at least 129 after a line break is dropped, more than
    // the longest key.
    content.assign(limit + 1, '\0');
    std::size_t got = 0;
    // A single read may give fewer bytes than asked for, so reading goes on until the buffer is
    // full or the file ends; an interrupted call is simply repeated.
    while (got < content.size()) {
        const ssize_t read = ::read(fd, content.data() + got, content.size() - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    content.resize(got);
    return true;
}

}  // namespace

std::string IndexNowKeyProblem(std::string_view key) {
    // An empty key is caught by the size test; all_of alone would accept it.
    if (key.size() < kMinKeyLength || key.size() > kMaxKeyLength ||
        !std::all_of(key.begin(), key.end(), IsKeyCharacter)) {
        return "an IndexNow key is 8 to 128 characters of a-z, A-Z, 0-9 and \"-\"";
    }
    return {};
}

std::string IndexNowEndpointProblem(std::string_view endpoint) {
    const std::string host = platform::HostOfHttpAddress(endpoint);
    if (!IsWebsiteAddress(endpoint) || host.empty()) {
        return "\"" + std::string(endpoint) + "\" is not an IndexNow endpoint; use an https address";
    }
    // The fifth character tells the schemes apart: "https:" has an 's' there, "http:" a ':'. This
    // relies on the address having passed the check above.
    const bool secure = endpoint.size() > 5 && (endpoint[4] == 's' || endpoint[4] == 'S');
    if (!secure && !platform::IsLoopbackHost(host)) {
        return "\"" + std::string(endpoint) +
               "\" would send the key unencrypted; use an https address (plain http is taken only on this "
               "machine: 127.0.0.1, ::1, localhost)";
    }
    return {};
}

std::string IndexNowKeyFileName(std::string_view key) {
    return std::string(key) + ".txt";
}

std::string IndexNowKeyLocation(std::string_view websiteUrl, std::string_view key) {
    std::string location(websiteUrl);
    // The slash is added only where it is missing, so websites ending in "/site" and "/site/" both
    // give "/site/KEY.txt".
    if (!location.ends_with('/')) {
        location.push_back('/');
    }
    return location + IndexNowKeyFileName(key);
}

IndexNowTarget MakeIndexNowTarget(std::string_view websiteUrl, std::string_view key, std::string_view endpoint) {
    IndexNowTarget target;
    // An empty endpoint selects the default one. Neither the key nor the endpoint is checked here;
    // IndexNowKeyProblem and IndexNowEndpointProblem do that.
    target.endpoint = endpoint.empty() ? std::string(kIndexNowDefaultEndpoint) : std::string(endpoint);
    target.host = platform::HostOfHttpAddress(websiteUrl);
    target.key = key;
    target.keyLocation = IndexNowKeyLocation(websiteUrl, key);
    return target;
}

std::string MakeIndexNowBody(const IndexNowTarget& target, const std::vector<std::string>& addresses) {
    const nlohmann::json body = {
        {"host", target.host},
        {"key", target.key},
        {"keyLocation", target.keyLocation},
        {"urlList", addresses},
    };
    // Locations are well-formed UTF-8 (the sitemap holds them); should one not be, it is sent
    // with a replacement character rather than not at all.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

KeyFileResult WriteIndexNowKeyFile(const std::string& localFolder, std::string_view key, std::string& problem) {
    problem.clear();
    std::string path = localFolder;
    // An empty folder gets no slash, which leaves a path relative to the working directory rather
    // than one in the file system's root.
    if (!path.empty() && !path.ends_with('/')) {
        path.push_back('/');
    }
    path += IndexNowKeyFileName(key);
    std::string content;
    // The two extra bytes leave room for "\r\n" after a key of full length.
    if (ReadStart(path, kMaxKeyLength + 2, content)) {
        return HoldsKey(content, key) ? KeyFileResult::kPresent : KeyFileResult::kOtherContent;
    }
    // errno still comes from the open that failed in ReadStart, so no call may come between. Only
    // a missing file leads on to writing; a denied access or a link ends here.
    if (errno != ENOENT) {
        problem = path + ": " + std::strerror(errno);
        return KeyFileResult::kFailed;
    }
    platform::OutputFile file;
    // Kept: a file that appeared meanwhile is someone else's, and not replaced.
    if (file.Open(path) != 1 || file.Write(key) != 1 ||
        file.Commit(platform::OutputFile::FolderSync::kNow, platform::OutputFile::Existing::kKeep) != 1) {
        // EIO stands in when the file recorded no error number, since strerror(0) would describe a
        // success.
        problem = path + ": " + std::strerror(file.LastErrorNumber() != 0 ? file.LastErrorNumber() : EIO);
        file.Discard();
        return KeyFileResult::kFailed;
    }
    return KeyFileResult::kWritten;
}

std::string IndexNowStatusReason(int status) {
    switch (status) {
        case 400:
            return "HTTP 400 Bad Request: the request was not in the form the protocol asks";
        case 403:
            return "HTTP 403 Forbidden: the key was not found at the key location (deploy the key file with the "
                   "site) or the file there holds another key";
        case 422:
            return "HTTP 422 Unprocessable Entity: the addresses do not belong to the website's host, or the key "
                   "does not fit the protocol";
        case 429:
            return "HTTP 429 Too Many Requests: the search engines ask to send less often";
        default:
            break;
    }
    // The same bound decides in Submit what is tried again: 503 gets this text and another try,
    // 404 the one below and none.
    if (status >= 500) {
        return "HTTP " + std::to_string(status) + ": the server could not take the request now";
    }
    return "HTTP " + std::to_string(status) + ": the request was refused";
}

// The poster is held by reference and must outlive the client; the target is the client's own.
IndexNowClient::IndexNowClient(platform::HttpPoster& poster, IndexNowTarget target)
    : poster(poster), target(std::move(target)), waiter(SleepFor) {}

std::chrono::milliseconds IndexNowClient::WaitBefore(int attempt, const std::string& retryAfter) const {
    // Attempts count from 0, so the defaults wait 2, 4 and 8 seconds. Capping the shift at 20
    // keeps the factor within about a million, however many attempts are set.
    std::chrono::milliseconds wait = retry.base * (1LL << std::min(attempt, 20));
    // Retry-After in seconds is honoured; a date (the other form) falls back to the backoff.
    if (!retryAfter.empty() && retryAfter.size() <= 9 &&
        std::all_of(retryAfter.begin(), retryAfter.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // This replaces the backoff, even with a shorter wait. Nine digits at most keep stoll and
        // the change to milliseconds from overflowing; "120" becomes 60 seconds under the default
        // limit.
        wait = std::chrono::seconds(std::stoll(retryAfter));
    }
    return std::min(wait, retry.limit);
}

IndexNowAnswer IndexNowClient::Submit(const std::vector<std::string>& addresses) {
    const std::string body = MakeIndexNowBody(target, addresses);
    IndexNowAnswer answer;
    // At least one request is sent, even when the attempts are set to zero or less.
    for (int attempt = 0; attempt < std::max(retry.attempts, 1); ++attempt) {
        const platform::HttpAnswer http = poster.Post(target.endpoint, kIndexNowContentType, body);
        answer.status = http.status;
        if (http.status == 200 || http.status == 202) {
            answer.outcome = IndexNowOutcome::kAccepted;
            answer.reason.clear();
            return answer;
        }
        const bool again = http.status == 0 || http.status == 429 || http.status >= 500;
        answer.reason = http.status == 0 ? "no answer: " + http.error : IndexNowStatusReason(http.status);
        // A cancelled post has status 0 and so counts as worth repeating; its error text is what
        // tells it from a lost connection. Any other status that is not repeated, such as 403, is
        // a refusal.
        if (!again || (http.status == 0 && http.error == "cancelled")) {
            answer.outcome = again ? IndexNowOutcome::kCancelled : IndexNowOutcome::kRefused;
            return answer;
        }
        answer.outcome = IndexNowOutcome::kNotAccepted;
        // No wait follows the last try: four attempts have three waits between them.
        if (attempt + 1 < retry.attempts && !waiter(WaitBefore(attempt, http.retryAfter))) {
            answer.outcome = IndexNowOutcome::kCancelled;
            return answer;
        }
    }
    return answer;
}

}  // namespace sitemap

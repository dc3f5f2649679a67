// Telling search engines which addresses changed, as the IndexNow protocol asks: the key and its
// file, the request's JSON body and one submission with its retries, over any HttpPoster.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_post.h"

namespace sitemap {

// The endpoint that shares a submission with every search engine taking part.
inline constexpr std::string_view kIndexNowDefaultEndpoint = "https://api.indexnow.org/indexnow";
// The protocol takes at most this many addresses in one request.
inline constexpr std::size_t kIndexNowBatchSize = 10000;
inline constexpr std::string_view kIndexNowContentType = "application/json; charset=utf-8";

// "" when `key` is a key the protocol takes: 8 to 128 of a-z, A-Z, 0-9 and "-". Else why not.
std::string IndexNowKeyProblem(std::string_view key);

// "" when requests may go to `endpoint`: an https address, or an http one on this machine's
// loopback address (127.0.0.1, ::1, localhost), where nothing travels over a network. Else why not.
std::string IndexNowEndpointProblem(std::string_view endpoint);

// The address of the key file: the website's address (ending with "/") + KEY + ".txt".
std::string IndexNowKeyLocation(std::string_view websiteUrl, std::string_view key);

// The key file's name in the local folder's root: KEY + ".txt".
std::string IndexNowKeyFileName(std::string_view key);

// What every request of one website carries besides its addresses.
struct IndexNowTarget {
    std::string endpoint;
    std::string host;  // of the website's address
    std::string key;
    std::string keyLocation;
};
IndexNowTarget MakeIndexNowTarget(std::string_view websiteUrl, std::string_view key, std::string_view endpoint);

// The JSON body of one request: {"host":..., "key":..., "keyLocation":..., "urlList":[...]}.
std::string MakeIndexNowBody(const IndexNowTarget& target, const std::vector<std::string>& addresses);

// Writes the key file into the local folder's root when it is missing, so that it deploys with
// the site: one file holding the key and nothing else, written atomically.
enum class KeyFileResult {
    kWritten,
    kPresent,       // the file was there already, holding the key (a final line break allowed)
    kOtherContent,  // a file of that name holds something else: left as it is
    kFailed,        // it could not be written or read; `problem` says why
};
KeyFileResult WriteIndexNowKeyFile(const std::string& localFolder, std::string_view key, std::string& problem);

// How often and how long a request the server could not take now (429, 5xx) or that got no
// answer is tried again: `attempts` in all, waiting base, 2 x base, 4 x base ... in between, or
// as long as the server's Retry-After asks; never longer than `limit` at a time.
struct IndexNowRetry {
    int attempts = 4;
    std::chrono::milliseconds base{2000};
    std::chrono::milliseconds limit{60000};
};

enum class IndexNowOutcome {
    kAccepted,     // 200 or 202
    kRefused,      // the server will not take it as it is (400, 403, 422, another 4xx): stop
    kNotAccepted,  // no answer, or still 429 or 5xx after the last try: try again on another run
    kCancelled,
};

struct IndexNowAnswer {
    IndexNowOutcome outcome = IndexNowOutcome::kNotAccepted;
    int status = 0;      // the last HTTP status, 0 when there was no answer
    std::string reason;  // one line for the user when not accepted
};

// Posts the addresses (at most kIndexNowBatchSize) to the target's endpoint, with the retries.
class IndexNowClient {
public:
    // Waits the time given; false when the wait was cancelled (the submission then stops).
    using Waiter = std::function<bool(std::chrono::milliseconds)>;

    IndexNowClient(platform::HttpPoster& poster, IndexNowTarget target);

    void SetRetry(IndexNowRetry newRetry) { retry = newRetry; }
    void SetWaiter(Waiter newWaiter) { waiter = std::move(newWaiter); }
    const IndexNowTarget& Target() const { return target; }

    IndexNowAnswer Submit(const std::vector<std::string>& addresses);

private:
    std::chrono::milliseconds WaitBefore(int attempt, const std::string& retryAfter) const;

    platform::HttpPoster& poster;
    IndexNowTarget target;
    IndexNowRetry retry;
    Waiter waiter;
};

// The one line that says why an answer was not accepted, by its status.
std::string IndexNowStatusReason(int status);

}  // namespace sitemap

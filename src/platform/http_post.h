// One HTTP POST and its answer, behind a small interface so that what is sent can be tested
// against a local server, and the transport (libcurl) stays out of the code that decides.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// What the server answered. `status` 0: no answer at all (no connection, a dropped connection, a
// time-out, a certificate that failed its check); `error` says which.
struct HttpAnswer {
    int status = 0;
    std::string body;        // the start of the answer's body (at most kHttpAnswerBodyLimit bytes)
    std::string retryAfter;  // the Retry-After header as given, "" when none
    std::string error;
};

inline constexpr std::size_t kHttpAnswerBodyLimit = 4096;

class HttpPoster {
public:
    virtual ~HttpPoster() = default;
    // Sends `body` to `url` with the Content-Type `contentType` and waits for the answer.
    virtual HttpAnswer Post(const std::string& url, std::string_view contentType, const std::string& body) = 0;
};

// The libcurl poster: http and https only, certificates and host names checked against the
// system's authorities, no redirect followed (a POST must not turn into another request), bounded
// times. A loopback address is never reached through a proxy. `cancelFlag`, when set, ends a
// request that is under way.
struct HttpPosterLimits {
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds totalTimeout{60};
};
std::unique_ptr<HttpPoster> MakeHttpPoster(const std::atomic<bool>* cancelFlag = nullptr,
                                           HttpPosterLimits limits = HttpPosterLimits());

// The host of an http or https address, without brackets, user part or port
// ("https://user@[::1]:8080/x" -> "::1"); "" when the text is no such address.
std::string HostOfHttpAddress(std::string_view address);

// True for a host name that always means this machine: localhost, 127.0.0.0/8 and ::1.
bool IsLoopbackHost(std::string_view host);

}  // namespace platform

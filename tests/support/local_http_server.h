// A small HTTP server on the loopback address for tests of what the program sends: it answers
// each request with the next scripted answer and keeps what each request carried. One request per
// connection; it never reaches beyond this machine and stops with the object (or after a minute).
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        std::string retryAfter;  // sent as Retry-After when not empty
        std::string body;
        bool drop = false;  // read the request, then close the connection without answering

        static Answer Status(int status, std::string retryAfter = {}) {
            return {status, std::move(retryAfter), {}, false};
        }
        static Answer Dropped() { return {0, {}, {}, true}; }
    };
    struct Request {
        std::string method;
        std::string target;
        std::string contentType;
        std::string body;
    };

    // Starts listening on 127.0.0.1 at a port of the system's choosing. Requests beyond the script
    // are answered with `afterScript`.
    explicit LocalHttpServer(std::vector<Answer> script = {}, Answer afterScript = Answer::Status(500));
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;
    ~LocalHttpServer();

    // "http://127.0.0.1:PORT" + path.
    std::string Address(const std::string& path = "/indexnow") const;
    int Port() const { return m_port; }

    // The requests so far, in the order they came.
    std::vector<Request> Requests() const;
    // Appends to the script (for later requests).
    void AddAnswers(const std::vector<Answer>& answers);

private:
    void Serve();
    void Handle(int connection);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Answer> m_script;
    std::size_t m_next = 0;
    Answer m_afterScript;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

}  // namespace testing_support

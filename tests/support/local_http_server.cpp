// The loopback HTTP server of the tests.
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace testing_support {

namespace {

// Answers HTTP requests on the loopback interface from a script and records what was asked. The
// constructor opens the listener and starts a thread that takes one connection at a time, reads
// its request, stores it, picks the next answer and replies. Tests call in from their own threads,
// so the script, its position and the recorded requests are used under one mutex once the thread
// runs. The destructor stops the thread before it closes the listener.
constexpr auto kLifetime = std::chrono::seconds(60);
// Together with kLifetime this bounds the accept loop, so a runaway client cannot keep the thread
// busy for ever.
constexpr std::size_t kMaxRequests = 1000;
// Also the longest an idle server takes to notice the stop flag; reads wait five times as long per
// poll, 100 ms.
constexpr int kPollMilliseconds = 20;

std::string Lowered(std::string text) {
    // The unsigned parameter matters: std::tolower is undefined for the negative values a plain
    // char may have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A header's value from the head of a request, "" when it has none.
std::string HeaderValue(const std::string& head, const std::string& lowerName) {
    // Lowering keeps the length, so positions found in the copy are valid in `head`, from which
    // the value is cut with its own letter case.
    const std::string lowered = Lowered(head);
    // The line break in front and the colon behind force a match of the whole name: "length" is
    // not found inside "content-length".
    const std::size_t at = lowered.find("\r\n" + lowerName + ":");
    if (at == std::string::npos) {
        return {};
    }
    // The 3 covers CR, LF and the colon.
    std::size_t start = at + 3 + lowerName.size();
    while (start < head.size() && head[start] == ' ') {
        ++start;
    }
    return head.substr(start, head.find("\r\n", start) - start);
}

// Reads until `text` holds `size` bytes or the peer stops; false on an error or a time-out.
bool ReadUntil(int connection, std::string& text, const std::function<bool(const std::string&)>& enough) {
    char buffer[65536];
    // The ten seconds cover the whole call, not each wait, so a peer that sends byte by byte
    // cannot stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Tested before the first read, so a body that arrived together with the head needs no further
    // wait.
    while (!enough(text)) {
        pollfd poller{connection, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || ::poll(&poller, 1, kPollMilliseconds * 5) < 0) {
            return false;
        }
        if ((poller.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        // Zero means that the peer has closed its side. Bytes received so far stay in `text`.
        if (got <= 0) {
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

void SendAll(int connection, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL keeps a client that has hung up from ending the test process with SIGPIPE.
        // A call may send only a part, hence the loop.
        const ssize_t done = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (done <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(done);
    }
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::vector<Answer> script, Answer afterScript)
    : m_script(std::move(script)), m_afterScript(std::move(afterScript)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back; test processes
    // running side by side do not collide.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the test server could not listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    // Started last, since Serve uses the listener at once.
    m_thread = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    // Stop, join, close, in this order: the thread polls the listener until it is joined.
    m_stop.store(true);
    m_thread.join();
    ::close(m_listener);
}

std::string LocalHttpServer::Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<LocalHttpServer::Request> LocalHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy made under the lock, so the caller can walk through it while the server goes on
    // recording.
    return m_requests;
}

void LocalHttpServer::AddAnswers(const std::vector<Answer>& answers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // This also works after the script has run out, because m_next then rests at the old end: with
    // two answers used up, the first one added here is m_script[2] and comes next.
    m_script.insert(m_script.end(), answers.begin(), answers.end());
}

void LocalHttpServer::Serve() {
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    std::size_t served = 0;
    while (!m_stop.load() && std::chrono::steady_clock::now() < end && served < kMaxRequests) {
        pollfd poller{m_listener, POLLIN, 0};
        if (::poll(&poller, 1, kPollMilliseconds) <= 0) {
            continue;
        }
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        Handle(connection);
        ::close(connection);
        ++served;
    }
}

void LocalHttpServer::Handle(int connection) {
    std::string text;
    const auto headEnds = [](const std::string& t) { return t.find("\r\n\r\n") != std::string::npos; };
    // Without a complete head nothing is recorded and no scripted answer is used up.
    if (!ReadUntil(connection, text, headEnds)) {
        return;
    }
    const std::size_t headEnd = text.find("\r\n\r\n");
    // The added 2 keeps the last header's line break, which HeaderValue needs to find the end of
    // that value.
    const std::string head = text.substr(0, headEnd + 2);
    // Such a client holds its body back until it gets this interim reply or tires of waiting.
    if (Lowered(HeaderValue(head, "expect")) == "100-continue") {
        SendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
    }
    const std::string lengthText = HeaderValue(head, "content-length");
    const std::size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
    const std::size_t bodyStart = headEnd + 4;
    ReadUntil(connection, text, [&](const std::string& t) { return t.size() >= bodyStart + length; });

    Request request;
    request.method = head.substr(0, head.find(' '));
    // The target lies between the first two blanks: "POST /a HTTP/1.1" gives "/a".
    const std::size_t targetStart = head.find(' ') + 1;
    request.target = head.substr(targetStart, head.find(' ', targetStart) - targetStart);
    request.contentType = HeaderValue(head, "content-type");
    request.body = text.substr(std::min(bodyStart, text.size()));
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the reply goes out, so a client that has its answer will find its
        // request in Requests().
        m_requests.push_back(request);
        answer = m_next < m_script.size() ? m_script[m_next++] : m_afterScript;
    }
    // The connection closes without a reply, but the request is recorded and the scripted answer
    // spent.
    if (answer.drop) {
        return;
    }
    // Serve closes each connection after one request, and the header tells the client not to reuse
    // it.
    std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\nConnection: close\r\n";
    if (!answer.retryAfter.empty()) {
        reply += "Retry-After: " + answer.retryAfter + "\r\n";
    }
    reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body;
    SendAll(connection, reply);
}

}  // namespace testing_support

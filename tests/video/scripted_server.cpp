/*
 * Runs a small HTTP server on a loopback port, with one acceptor thread and one further thread per
 * accepted connection. A connection thread cuts a request head out of the byte stream, records it,
 * wakes waiters and then calls the script, which answers through its Connection; this repeats
 * until the peer, the script or the destructor ends it. The mutex guards the recorded requests and
 * the open sockets. Teardown relies on shutting sockets down, which makes blocked accept and recv
 * calls return so that the threads can be joined.
 */
#include "tests/video/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/http/ascii.h"

namespace zentro::testing {

namespace {

// Reads one request head from `fd`; false when the connection ended first.
bool ReadRequest(int fd, std::string& pending, RecordedRequest& out) {
    std::size_t end;
    // Searches before receiving, because the previous read may already have brought in the whole
    // next head.
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = pending.substr(0, end);
    // Drops the head and its four-byte blank-line ending; whatever follows stays for the next call
    // on this connection.
    pending.erase(0, end + 4);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    // For "GET /a HTTP/1.1" s1 is 3 and s2 is 6, so the method is the first 3 characters and the
    // target the 2 from index 4.
    const std::size_t s1 = requestLine.find(' ');
    const std::size_t s2 = requestLine.find(' ', s1 + 1);
    out.method = requestLine.substr(0, s1);
    out.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
    // The head was cut before its final CRLF, so the last header line is found by npos, and a head
    // without headers skips the loop.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        out.headers.emplace_back(line.substr(0, colon), line.substr(v));
    }
    return true;
}

}  // namespace

// With repeated headers the first to arrive wins; HasHeader tells an empty value from an absent
// one.
std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (platform::http::EqualsNoCase(k, name)) return v;
    return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return platform::http::EqualsNoCase(h.first, name); });
}

bool Connection::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the whole test process.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void Connection::WaitForPeerClose() {
    char buffer[4096];
    while (::recv(fd_, buffer, sizeof buffer, 0) > 0) {
    }
    closed_ = true;
}

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so the system picks a free one, and getsockname writes it back
    // into `address`.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("bind");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
}

ScriptedServer::~ScriptedServer() {
    // Set before the shutdown, so a connection accepted at the last moment is closed by Accept()
    // instead of getting a thread.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
        // Released before the joins, since each Serve() takes this mutex on its way out. Sockets
        // are only shut down here; their own threads close them.
        const std::lock_guard lock(mutex_);
        for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : threads_) t.join();  // no new threads once the acceptor has ended
    ::close(listener_);
}

std::string ScriptedServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::u16string ScriptedServer::Url16(std::string_view path) const {
    const std::string url = Url(path);
    return std::u16string(url.begin(), url.end());
}

std::vector<RecordedRequest> ScriptedServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

bool ScriptedServer::WaitForRequests(std::size_t count, std::chrono::seconds deadline) const {
    std::unique_lock lock(mutex_);
    // Counts requests since the server started, so ones that arrived before the call also satisfy
    // it.
    return arrived_.wait_for(lock, deadline, [&] { return requests_.size() >= count; });
}

void ScriptedServer::Accept() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;  // shut down
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        open_.push_back(fd);
        threads_.emplace_back([this, fd] { Serve(fd); });
    }
}

void ScriptedServer::Serve(int fd) {
    Connection connection(fd);
    for (;;) {
        RecordedRequest request;
        if (stopping_ || !ReadRequest(fd, connection.pending_, request)) break;
        {
            // Recorded before the script runs, so a client that has its answer also finds its
            // request in Requests(). The lock ends first because a script may block for long.
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        arrived_.notify_all();
        script_(request, connection);
        if (connection.closed()) break;
    }
    // Closing and erasing share one lock: a closed descriptor number can be reused at once, and
    // the erase must not hit a new connection's entry.
    const std::lock_guard lock(mutex_);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    std::erase(open_, fd);
}

std::string Head(int status, std::string_view reason, std::initializer_list<std::string_view> headers) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (const auto h : headers) {
        text += h;
        text += "\r\n";
    }
    return text + "\r\n";
}

std::string Response(int status, std::string_view reason, std::initializer_list<std::string_view> headers,
                     std::string_view body) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (const auto h : headers) {
        text += h;
        text += "\r\n";
    }
    // The length is counted from `body`, so callers leave that header out of `headers`.
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return text += body;
}

}  // namespace zentro::testing

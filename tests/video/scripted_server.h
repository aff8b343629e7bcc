// A raw-socket HTTP server on 127.0.0.1 for tests. The script writes every byte itself, in
// the pieces it chooses, and every request is recorded as it arrived.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zentro::testing {

struct RecordedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string Header(std::string_view name) const;  // "" when absent
    bool HasHeader(std::string_view name) const;
};

class Connection {
public:
    explicit Connection(int fd) : fd_(fd) {}
    // One send of exactly these bytes (repeated only for a partial send). False once the
    // peer is gone or the server stops.
    bool Write(std::string_view bytes);
    // Blocks until the peer closes the connection or the server stops.
    void WaitForPeerClose();
    // Ends the connection after this script returns.
    void Close() { closed_ = true; }
    bool closed() const { return closed_; }

private:
    friend class ScriptedServer;
    int fd_;
    bool closed_ = false;
    std::string pending_;  // bytes read past the current request
};

class ScriptedServer {
public:
    using Script = std::function<void(const RecordedRequest&, Connection&)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();  // closes every connection and joins its thread
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string Url(std::string_view path = "/") const;
    std::u16string Url16(std::string_view path = "/") const;

    std::vector<RecordedRequest> Requests() const;
    // Waits until at least `count` requests have arrived; false after the deadline.
    bool WaitForRequests(std::size_t count, std::chrono::seconds deadline = std::chrono::seconds(30)) const;

private:
    void Accept();
    void Serve(int fd);

    const Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<RecordedRequest> requests_;
    std::vector<int> open_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// A response head: status line, the given header lines, the blank line.
std::string Head(int status, std::string_view reason, std::initializer_list<std::string_view> headers);
// A whole response with Content-Length.
std::string Response(int status, std::string_view reason, std::initializer_list<std::string_view> headers,
                     std::string_view body);

}  // namespace zentro::testing

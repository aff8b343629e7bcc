// Fake controllers for discovery tests, to be run only inside a test network namespace:
// an SSDP responder joined to 239.255.255.250:1900 on loopback and a broadcast responder on
// port 7070. Each records what it receives and answers with its scripted replies.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentro::testing {

inline constexpr auto kDeadline = std::chrono::seconds(30);

// A bound IPv4 UDP socket (file descriptor), closed on destruction.
class Socket {
public:
    explicit Socket(std::uint16_t port, bool reuse = false);  // on 0.0.0.0; throws
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    void SendTo(const std::string& bytes, const std::string& host, std::uint16_t port) const;

private:
    int fd_ = -1;
};

struct Datagram {
    std::string bytes;
    std::string host;
    std::uint16_t port = 0;
};

// Receives on its socket in a thread of its own; answers each datagram with `replies`.
class FakeController {
public:
    // multicastGroup: joined on loopback when not empty. Replies go to the sender's host
    // and port, or to `replyPort` when one is given.
    FakeController(std::uint16_t port, std::string multicastGroup, std::vector<std::string> replies,
                   std::uint16_t replyPort = 0);
    ~FakeController();
    FakeController(const FakeController&) = delete;
    FakeController& operator=(const FakeController&) = delete;

    std::vector<Datagram> Received() const;
    // Waits (up to kDeadline) until `count` datagrams have come; false on time-out.
    bool WaitForReceived(std::size_t count) const;
    // Sends to whoever sent the first datagram (to `replyPort` when one was given).
    void SendToFirstSender(const std::string& bytes) const;

private:
    void Loop();

    Socket socket_;
    std::vector<std::string> replies_;
    std::uint16_t replyPort_;
    int wake_[2] = {-1, -1};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Datagram> received_;
    std::thread thread_;
};

inline constexpr std::uint16_t kSsdpPort = 1900;
inline constexpr std::uint16_t kProbePort = 7070;
inline constexpr std::uint16_t kReplyPort = 7071;
inline constexpr char kSsdpGroup[] = "239.255.255.250";

}  // namespace zentro::testing

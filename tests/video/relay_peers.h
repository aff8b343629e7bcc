// Peers that stand between the client and a scripted server on 127.0.0.1: a TLS front with
// a certificate from a CA made for the test, and a proxy that tunnels CONNECT.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zentro::testing {

// A CA and a server certificate for 127.0.0.1 signed by it, made with the openssl command.
class TestCa {
public:
    // Null when the openssl command is missing or fails.
    static std::unique_ptr<TestCa> Make();
    ~TestCa();

    const std::filesystem::path& dir() const { return dir_; }
    std::string caFile() const { return (dir_ / "ca.pem").string(); }
    std::string certFile() const { return (dir_ / "server.pem").string(); }
    std::string keyFile() const { return (dir_ / "server.key").string(); }

private:
    explicit TestCa(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::filesystem::path dir_;
};

// A program the test runs, its output readable by line; ended (SIGTERM) and waited for on
// destruction.
class ChildProcess {
public:
    // Runs `argv[0]`, found on PATH, in `dir` (when not empty); false from Started() when it
    // could not be run.
    explicit ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // The next line of its standard output and error; none at their end or after `deadline`.
    std::optional<std::string> ReadLine(std::chrono::seconds deadline = std::chrono::seconds(10));

private:
    int pid_ = -1;
    int output_ = -1;  // kept open: a write to a closed pipe would end the program
};

// A port on 127.0.0.1 that was free a moment ago, for a program that binds its own.
std::uint16_t FreePort();
// True once something accepts connections on 127.0.0.1:port; false after `deadline`.
bool WaitForListener(std::uint16_t port, std::chrono::seconds deadline = std::chrono::seconds(10));

// Copies bytes both ways between two connected sockets until either side closes.
void RelayBytes(int a, int b);

// Accepts connections on 127.0.0.1 and hands each to `serve` on a thread of its own.
// Destruction shuts every connection down and joins the threads.
class RelayListener {
public:
    using Serve = std::function<void(int fd)>;
    explicit RelayListener(Serve serve);
    ~RelayListener();
    RelayListener(const RelayListener&) = delete;
    RelayListener& operator=(const RelayListener&) = delete;

    std::uint16_t port() const { return port_; }
    // A connection to 127.0.0.1:port that the listener also shuts down when it goes; -1 on failure.
    int ConnectTo(std::uint16_t port);

private:
    void Track(int fd);

    const Serve serve_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<int> open_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// TLS in front of a plain server: each connection is decrypted and relayed to `backendPort`.
class TlsFront {
public:
    TlsFront(const TestCa& ca, std::uint16_t backendPort);
    ~TlsFront();
    std::u16string Url16(std::string_view path = "/") const;

private:
    struct Context;
    std::unique_ptr<Context> context_;
    const std::uint16_t backend_;
    RelayListener listener_;  // last: its threads use the context
};

// An HTTP proxy that answers CONNECT to a 127.0.0.1 port with a tunnel; anything else gets 405.
class ConnectProxy {
public:
    ConnectProxy();
    std::uint16_t port() const { return listener_.port(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port()); }
    std::vector<std::string> Targets();  // the CONNECT targets, in order

private:
    std::mutex mutex_;
    std::vector<std::string> targets_;
    RelayListener listener_;
};

}  // namespace zentro::testing

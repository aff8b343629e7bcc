/*
 * Supplies the local peers that tests put between a client and a server: a TLS front, a CONNECT
 * proxy, a child process with readable output and a throwaway CA. RelayListener accepts on a
 * loopback port and runs a serve function on one thread per connection; TlsFront and ConnectProxy
 * pass in that function, open the far side with ConnectTo and leave the copying to Relay. The
 * listener owns the descriptors of both sides: serving code only shuts them down, and the
 * destructor closes them once the threads have ended.
 */
#include "tests/video/relay_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace zentro::testing {

namespace {

// True only for exit status 0, so a command that is not installed counts as failed just like one
// that reports an error.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// One end of a relay: a plain socket or a TLS session over one.
struct End {
    int fd;
    SSL* ssl = nullptr;
    // Bytes that OpenSSL has already decrypted no longer show up in poll on the socket; without
    // this check they would wait until the peer sent more.
    bool Pending() const { return ssl && SSL_pending(ssl) > 0; }
    int Read(char* buffer, int size) const {
        return ssl ? SSL_read(ssl, buffer, size) : static_cast<int>(::recv(fd, buffer, size, 0));
    }
    // send may take only part of the data: of 10 bytes it may accept 4, and the next round sends
    // the other 6. MSG_NOSIGNAL turns a closed peer into an error return on the plain side;
    // SSL_write has no such flag.
    bool Write(const char* data, int size) const {
        while (size > 0) {
            const int n =
                ssl ? SSL_write(ssl, data, size) : static_cast<int>(::send(fd, data, size, MSG_NOSIGNAL));
            if (n <= 0) return false;
            data += n;
            size -= n;
        }
        return true;
    }
};

// Copies bytes both ways until either end closes or fails.
void Relay(const End& a, const End& b) {
    char buffer[16 * 1024];
    for (;;) {
        pollfd fds[2] = {{a.fd, POLLIN, 0}, {b.fd, POLLIN, 0}};
        // When either end has pending bytes poll is skipped and both revents stay 0, so the loop
        // below reads only the end that has them.
        if (!a.Pending() && !b.Pending() && ::poll(fds, 2, -1) < 0) return;
        const End* ends[2] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: a hangup or error must reach Read, whose result
            // then ends the relay.
            if (!ends[i]->Pending() && fds[i].revents == 0) continue;
            const int n = ends[i]->Read(buffer, sizeof buffer);
            // 1 - i is the opposite end: what is read from a goes to b, and the reverse. A close
            // on one side stops both directions.
            if (n <= 0 || !ends[1 - i]->Write(buffer, n)) return;
        }
    }
}

}  // namespace

// Blocks until one side closes or fails. Both descriptors remain open and stay the caller's to
// close.
void RelayBytes(int a, int b) { Relay(End{a}, End{b}); }

// Binds to port 0, reads back the number the kernel chose and closes the socket. Nothing reserves
// the port after that, so use it soon.
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool WaitForListener(std::uint16_t port, std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Each try takes a new socket, because the state of a socket after a failed connect is
        // unspecified. The try that succeeds is a real connection, which the listener will accept
        // and see closed.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (connected) return true;
        // Checked after the attempt, so even a deadline of 0 gets one try.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // nothing announces the listen
    }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
    int out[2];
    if (argv.empty() || ::pipe(out) != 0) return;
    // Built before fork: in a process with several threads the child should not allocate memory
    // before exec. The pointers refer to the strings in argv, and execvp needs the closing null.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    // The child sends both stdout and stderr into the pipe, so ReadLine sees them as one stream.
    // _exit ends a failed start without running the exit handlers copied from the parent.
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(127);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has given up its write end by now; otherwise reads would never report the end of
    // output after the child exits.
    output_ = out[0];
}

ChildProcess::~ChildProcess() {
    // A failed fork leaves -1, and kill with -1 would signal every process it may reach. waitpid
    // blocks until the child is gone and keeps it from staying a zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
}

// Reads single bytes so that nothing beyond the newline is consumed and the next call continues
// there. The deadline covers the whole line, not each byte. An unfinished last line is dropped:
// "ab\ncd" and then end of output gives "ab", then nullopt.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::seconds deadline) {
    std::string line;
    char c;
    pollfd in{output_, POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (output_ < 0 || left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) != 1 ||
            ::read(output_, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

std::unique_ptr<TestCa> TestCa::Make() {
    if (!Run("openssl version")) return nullptr;
    // The process id keeps parallel test processes apart. Two live objects in one process would
    // share the directory, and the first to go would delete it for both.
    auto dir = std::filesystem::temp_directory_path() / ("zentro-ca-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // From here the object owns the directory, so an early return below also removes it.
    std::unique_ptr<TestCa> ca(new TestCa(dir));
    const std::string d = dir.string() + "/";
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The order matters: the last command signs with the CA key and needs the request made by the
    // second. The chain stops at the first failure.
    if (!Run("openssl req -x509 " + key + " -keyout " + d + "ca.key -out " + d +
             "ca.pem -subj /CN=zentro-test-ca -days 2") ||
        !Run("openssl req " + key + " -keyout " + d + "server.key -out " + d +
             "server.csr -subj /CN=127.0.0.1") ||
        !Run("printf 'subjectAltName=IP:127.0.0.1\\n' > " + d + "ext.cnf") ||
        !Run("openssl x509 -req -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d +
             "ca.key -CAcreateserial -days 2 -extfile " + d + "ext.cnf -out " + d + "server.pem"))
        return nullptr;
    return ca;
}

TestCa::~TestCa() {
    // The overload with an error code does not throw on file system errors, which would end the
    // process if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

RelayListener::RelayListener(Serve serve) : serve_(std::move(serve)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("relay listener");
    port_ = ntohs(addr.sin_port);
    // Runs until accept fails, which the destructor brings about by shutting the listening socket
    // down. Clients can connect as soon as the constructor returns, since listen has already
    // succeeded.
    acceptor_ = std::thread([this] {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            const std::lock_guard lock(mutex_);
            // The destructor has already gone through open_, so a connection accepted this late
            // would not be shut down and must be closed here.
            if (stopping_) {
                ::close(fd);
                return;
            }
            open_.push_back(fd);
            threads_.emplace_back([this, fd] { serve_(fd); });
        }
    });
}

void RelayListener::Track(int fd) {
    const std::lock_guard lock(mutex_);
    open_.push_back(fd);
    // A descriptor added after the destructor's pass is shut down at once; otherwise its thread
    // could block on it and hold up the join.
    if (stopping_) ::shutdown(fd, SHUT_RDWR);
}

int RelayListener::ConnectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // Tracked before connect, so the list owns the descriptor even on failure: a caller that gets
    // -1 has nothing to close.
    Track(fd);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? fd : -1;
}

RelayListener::~RelayListener() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Shutdown wakes threads blocked in poll or recv but keeps the descriptor numbers taken.
        // Closing waits until after the joins, so no thread can touch a number that has been
        // reused. The lock is released before the join because the acceptor takes it too.
        for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    for (auto& t : threads_) t.join();  // no new thread once the acceptor has gone
    for (const int fd : open_) ::close(fd);
}

struct TlsFront::Context {
    explicit Context(const TestCa& ca) : ctx(SSL_CTX_new(TLS_server_method())) {
        if (!ctx || SSL_CTX_use_certificate_file(ctx, ca.certFile().c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, ca.keyFile().c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("TLS front: certificate");
    }
    ~Context() { SSL_CTX_free(ctx); }
    SSL_CTX* const ctx;
};

TlsFront::TlsFront(const TestCa& ca, std::uint16_t backendPort)
    : context_(std::make_unique<Context>(ca)), backend_(backendPort), listener_([this](int fd) {
          SSL* const ssl = SSL_new(context_->ctx);
          if (!ssl) return;
          SSL_set_fd(ssl, fd);
          // The backend is contacted only after the handshake, so a client that rejects the
          // certificate leaves no trace there.
          if (SSL_accept(ssl) == 1) {
              const int backend = listener_.ConnectTo(backend_);
              if (backend >= 0) Relay(End{fd, ssl}, End{backend});
              if (backend >= 0) ::shutdown(backend, SHUT_RDWR);
              SSL_shutdown(ssl);
          }
          // Frees the session only; SSL_set_fd does not hand over the socket, which stays with the
          // listener.
          SSL_free(ssl);
          ::shutdown(fd, SHUT_RDWR);
      }) {}

TlsFront::~TlsFront() = default;

std::u16string TlsFront::Url16(std::string_view path) const {
    const std::string url = "https://127.0.0.1:" + std::to_string(listener_.port()) + std::string(path);
    // Widens byte by byte, which is right for ASCII paths only.
    return {url.begin(), url.end()};
}

ConnectProxy::ConnectProxy()
    : listener_([this](int fd) {
          // Read one byte at a time up to the blank line, so that whatever the client sends next
          // stays in the socket for Relay.
          std::string head;
          char c;
          while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
          const std::size_t space = head.find(' ');
          const std::size_t end = head.find(' ', space + 1);
          const std::string target =
              space == std::string::npos ? "" : head.substr(space + 1, end - space - 1);
          const std::size_t colon = target.rfind(':');
          if (!head.starts_with("CONNECT ") || !target.starts_with("127.0.0.1:") ||
              colon == std::string::npos) {
              const std::string_view refusal = "HTTP/1.1 405 Not Allowed\r\nContent-Length: 0\r\n\r\n";
              (void)End{fd}.Write(refusal.data(), static_cast<int>(refusal.size()));
              ::shutdown(fd, SHUT_RDWR);
              return;
          }
          {
              // Recorded before connecting, so targets that end in a 502 are listed too.
              // Connections run on separate threads, hence the lock.
              const std::lock_guard lock(mutex_);
              targets_.push_back(target);
          }
          const int backend =
              listener_.ConnectTo(static_cast<std::uint16_t>(std::stoi(target.substr(colon + 1))));
          const std::string_view answer = backend >= 0
                                              ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                              : "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
          if (End{fd}.Write(answer.data(), static_cast<int>(answer.size())) && backend >= 0)
              Relay(End{fd}, End{backend});
          if (backend >= 0) ::shutdown(backend, SHUT_RDWR);
          ::shutdown(fd, SHUT_RDWR);
      }) {}

std::vector<std::string> ConnectProxy::Targets() {
    // The copy is made under the lock, as connection threads may still be adding targets.
    const std::lock_guard lock(mutex_);
    return targets_;
}

}  // namespace zentro::testing

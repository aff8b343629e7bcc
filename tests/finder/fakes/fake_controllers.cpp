#include "tests/finder/fakes/fake_controllers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace zentro::testing {

namespace {

[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in Address(const std::string& host, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) throw std::invalid_argument(host);
    return address;
}

}  // namespace

Socket::Socket(std::uint16_t port, bool reuse) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0) Fail("socket");
    const int on = 1;
    if (reuse && ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) Fail("SO_REUSEADDR");
    const sockaddr_in local = Address("0.0.0.0", port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(fd_);
        errno = error;
        Fail("bind");
    }
}

Socket::~Socket() { ::close(fd_); }

void Socket::SendTo(const std::string& bytes, const std::string& host, std::uint16_t port) const {
    const sockaddr_in to = Address(host, port);
    if (::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        Fail("sendto");
}

FakeController::FakeController(std::uint16_t port, std::string multicastGroup,
                               std::vector<std::string> replies, std::uint16_t replyPort)
    : socket_(port, !multicastGroup.empty()), replies_(std::move(replies)), replyPort_(replyPort) {
    if (!multicastGroup.empty()) {
        ip_mreq membership{};
        inet_pton(AF_INET, multicastGroup.c_str(), &membership.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &membership.imr_interface);
        if (::setsockopt(socket_.fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
            Fail("IP_ADD_MEMBERSHIP");
    }
    if (::pipe(wake_) != 0) Fail("pipe");
    thread_ = std::thread([this] { Loop(); });
}

FakeController::~FakeController() {
    const char stop = 0;
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void FakeController::Loop() {
    std::vector<char> buffer(65536);
    for (;;) {
        pollfd fds[2] = {{socket_.fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(socket_.fd(), buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) continue;
        char host[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        Datagram datagram{std::string(buffer.data(), static_cast<std::size_t>(n)), host,
                          ntohs(from.sin_port)};
        for (const auto& reply : replies_)
            socket_.SendTo(reply, datagram.host, replyPort_ ? replyPort_ : datagram.port);
        {
            const std::lock_guard lock(mutex_);
            received_.push_back(std::move(datagram));
        }
        changed_.notify_all();
    }
}

std::vector<Datagram> FakeController::Received() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

bool FakeController::WaitForReceived(std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return received_.size() >= count; });
}

void FakeController::SendToFirstSender(const std::string& bytes) const {
    Datagram first;
    {
        const std::lock_guard lock(mutex_);
        if (received_.empty()) throw std::logic_error("nobody has sent anything yet");
        first = received_.front();
    }
    socket_.SendTo(bytes, first.host, replyPort_ ? replyPort_ : first.port);
}

}  // namespace zentro::testing

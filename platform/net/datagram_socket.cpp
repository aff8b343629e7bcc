#include "platform/net/datagram_socket.h"

#include <asio/ip/udp.hpp>
#include <atomic>
#include <stdexcept>

#include "platform/net/io_service.h"
#include "platform/pool/thread_pool.h"
#include "platform/sync/mutex.h"
#include "platform/text/encoding.h"

namespace zentro::platform {

namespace {

constexpr std::size_t kMaxDatagram = 65536;

std::uint16_t ParsePort(std::u16string_view service) {
    const std::string text = EncodeUtf8(service);
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("not a port number: " + text);
    const unsigned long port = std::stoul(text);
    if (port == 0 || port > 65535) throw std::invalid_argument("not a port number: " + text);
    return static_cast<std::uint16_t>(port);
}

}  // namespace

struct DatagramSocket::Impl : std::enable_shared_from_this<Impl> {
    Mutex mutex;  // asio sockets take one caller at a time
    asio::ip::udp::socket socket ZENTRO_GUARDED_BY(mutex){net::IoContext()};
    std::atomic<bool> closed{false};  // also read by the handlers' tasks
    bool bound ZENTRO_GUARDED_BY(mutex) = false;
    bool receiving ZENTRO_GUARDED_BY(mutex) = false;
    std::vector<MessageReceivedHandler> handlers ZENTRO_GUARDED_BY(mutex);
    std::vector<std::uint8_t> buffer ZENTRO_GUARDED_BY(mutex) = std::vector<std::uint8_t>(kMaxDatagram);
    asio::ip::udp::endpoint sender ZENTRO_GUARDED_BY(mutex);
    std::size_t maxPending ZENTRO_GUARDED_BY(mutex) = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> pending{0};

    // Held while a message is in handling: by its task, and by every deferral taken.
    struct PendingSlot {
        explicit PendingSlot(std::shared_ptr<Impl> s) : socket(std::move(s)) { ++socket->pending; }
        ~PendingSlot() { --socket->pending; }
        PendingSlot(const PendingSlot&) = delete;
        PendingSlot& operator=(const PendingSlot&) = delete;
        const std::shared_ptr<Impl> socket;
    };

    void OpenLocked() ZENTRO_REQUIRES(mutex) {
        if (closed) throw std::runtime_error("the socket is closed");
        if (!socket.is_open()) socket.open(asio::ip::udp::v4());
    }

    // One receive at a time, while bound, subscribed and open.
    void ReceiveNextLocked() ZENTRO_REQUIRES(mutex) {
        if (closed || !bound || handlers.empty() || receiving) return;
        receiving = true;
        socket.async_receive_from(
            asio::buffer(buffer), sender,
            [self = shared_from_this()](const asio::error_code& error, std::size_t bytes) {
                self->OnReceived(error, bytes);
            });
    }

    void OnReceived(const asio::error_code& error, std::size_t bytes) {
        const MutexLock lock(mutex);
        receiving = false;
        if (closed) return;
        // Beyond the pending limit a datagram is dropped before it is copied. Whatever
        // happens to one datagram, the next receive is armed.
        if (!error && pending.load() < maxPending) {
            try {
                Raise(bytes);
            } catch (...) {
            }
        }
        ReceiveNextLocked();
    }

    // The handlers run on a pool task of this datagram's own.
    void Raise(std::size_t bytes) ZENTRO_REQUIRES(mutex) {
        auto slot = std::make_shared<const PendingSlot>(shared_from_this());
        const auto address = sender.address();
        auto args = std::make_shared<const DatagramSocketMessageReceivedEventArgs>(
            std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(bytes)),
            HostName(DecodeUtf8(address.to_string())), slot);
        RunAsync([self = shared_from_this(), targets = handlers, args] {
            if (self->closed) return;
            DatagramSocket socket(self);
            for (const auto& handler : targets) handler(socket, *args);
        });
    }
};

namespace {

class DatagramOutputStream final : public OutputStream {
public:
    DatagramOutputStream(std::shared_ptr<DatagramSocket::Impl> socket, asio::ip::udp::endpoint remote)
        : socket_(std::move(socket)), remote_(remote) {}

    void Write(std::span<const std::uint8_t> bytes) override {
        const MutexLock lock(socket_->mutex);
        if (socket_->closed) throw std::runtime_error("the socket is closed");
        socket_->socket.send_to(asio::buffer(bytes.data(), bytes.size()), remote_);
    }
    void Flush() override {}

private:
    std::shared_ptr<DatagramSocket::Impl> socket_;
    asio::ip::udp::endpoint remote_;
};

}  // namespace

DatagramSocket::DatagramSocket() : impl_(std::make_shared<Impl>()) {}
DatagramSocket::DatagramSocket(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

void DatagramSocket::BindServiceName(std::u16string_view localService) {
    const std::uint16_t port = ParsePort(localService);
    const MutexLock lock(impl_->mutex);
    impl_->OpenLocked();
    impl_->socket.bind({asio::ip::address_v4::any(), port});
    impl_->bound = true;
    impl_->ReceiveNextLocked();
}

void DatagramSocket::SetMaxPendingMessages(std::size_t count) {
    const MutexLock lock(impl_->mutex);
    impl_->maxPending = count;
}

void DatagramSocket::MessageReceived(MessageReceivedHandler handler) {
    if (!handler) return;
    const MutexLock lock(impl_->mutex);
    if (impl_->closed) return;
    impl_->handlers.push_back(std::move(handler));
    impl_->ReceiveNextLocked();
}

std::shared_ptr<OutputStream> DatagramSocket::GetOutputStream(const HostName& remoteHost,
                                                              std::u16string_view remoteService) {
    const std::uint16_t port = ParsePort(remoteService);
    const IPAddress address = IPAddress::Parse(EncodeUtf8(remoteHost.ToString()));
    const MutexLock lock(impl_->mutex);
    impl_->OpenLocked();
    // The limited broadcast address is a destination like any other here.
    impl_->socket.set_option(asio::socket_base::broadcast(true));
    return std::make_shared<DatagramOutputStream>(impl_, net::ToAsio({address, port}));
}

void DatagramSocket::Close() {
    std::vector<MessageReceivedHandler> dropped;  // released outside the lock
    const MutexLock lock(impl_->mutex);
    if (impl_->closed.exchange(true)) return;
    asio::error_code ignored;
    impl_->socket.close(ignored);
    dropped.swap(impl_->handlers);
}

}  // namespace zentro::platform

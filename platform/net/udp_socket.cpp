#include "platform/net/udp_socket.h"

#include <asio/ip/udp.hpp>
#include <atomic>

#include "platform/net/io_service.h"
#include "platform/net/testing.h"
#include "platform/sync/mutex.h"

namespace zentro::platform {

namespace {
std::atomic<bool> failBinds{false};
}  // namespace

void ForceUdpBindFailureForTesting(bool fail) { failBinds = fail; }

IPEndPoint SocketAsyncOperation::RemoteEndPoint() const {
    const MutexLock lock(mutex_);
    return remote_;
}

void SocketAsyncOperation::SetRemoteEndPoint(const IPEndPoint& endPoint) {
    const MutexLock lock(mutex_);
    remote_ = endPoint;
}

std::size_t SocketAsyncOperation::BytesTransferred() const {
    const MutexLock lock(mutex_);
    return bytes_;
}

std::error_code SocketAsyncOperation::Error() const {
    const MutexLock lock(mutex_);
    return error_;
}

void SocketAsyncOperation::AttachCompleted(Handler handler) {
    const MutexLock lock(mutex_);
    completed_ = std::move(handler);
}

void SocketAsyncOperation::DetachCompleted() {
    Handler dropped;  // released outside the lock: it may own what owns this operation
    const MutexLock lock(mutex_);
    dropped = std::move(completed_);
    completed_ = nullptr;
}

void SocketAsyncOperation::Complete(std::error_code error, std::size_t bytes, const IPEndPoint* sender) {
    Handler handler;
    {
        const MutexLock lock(mutex_);
        error_ = error;
        bytes_ = bytes;
        if (sender) remote_ = *sender;
        handler = completed_;
    }
    if (handler) handler(*this);
}

struct UdpSocket::Impl {
    Mutex mutex;  // asio sockets take one caller at a time
    asio::ip::udp::socket socket ZENTRO_GUARDED_BY(mutex){net::IoContext()};
    bool closed ZENTRO_GUARDED_BY(mutex) = false;
};

UdpSocket::UdpSocket() : impl_(std::make_shared<Impl>()) {
    impl_->socket.open(asio::ip::udp::v4());  // throws asio::system_error
}

UdpSocket::~UdpSocket() { Close(); }

void UdpSocket::Bind(const IPEndPoint& local) {
    if (failBinds) throw std::system_error(std::make_error_code(std::errc::address_not_available), "bind");
    const MutexLock lock(impl_->mutex);
    impl_->socket.bind(net::ToAsio(local));
}

bool UdpSocket::SendToAsync(std::shared_ptr<SocketAsyncOperation> operation) {
    const MutexLock lock(impl_->mutex);
    if (impl_->closed) return false;
    const auto buffer = operation->Buffer();
    impl_->socket.async_send_to(asio::buffer(buffer.data(), buffer.size()),
                                net::ToAsio(operation->RemoteEndPoint()),
                                [impl = impl_, operation](const asio::error_code& error, std::size_t bytes) {
                                    operation->Complete(error, bytes, nullptr);
                                });
    return true;
}

bool UdpSocket::ReceiveFromAsync(std::shared_ptr<SocketAsyncOperation> operation) {
    const MutexLock lock(impl_->mutex);
    if (impl_->closed) return false;
    const auto buffer = operation->Buffer();
    auto sender = std::make_shared<asio::ip::udp::endpoint>(net::ToAsio(operation->RemoteEndPoint()));
    impl_->socket.async_receive_from(
        asio::buffer(buffer.data(), buffer.size()), *sender,
        [impl = impl_, operation, sender](const asio::error_code& error, std::size_t bytes) {
            const IPEndPoint from = net::FromAsio(*sender);
            operation->Complete(error, bytes, &from);
        });
    return true;
}

void UdpSocket::Close() {
    const MutexLock lock(impl_->mutex);
    if (impl_->closed) return;
    impl_->closed = true;
    asio::error_code ignored;
    impl_->socket.close(ignored);
}

}  // namespace zentro::platform

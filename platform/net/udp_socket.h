// An IPv4 UDP socket with asynchronous send-to and receive-from. Completion notices run on
// the I/O threads and reach the handler attached to the operation at that moment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "platform/net/ip_endpoint.h"
#include "platform/sync/mutex.h"

namespace zentro::platform {

// One asynchronous datagram operation, reusable: its buffer, its remote end point (the
// destination of a send; the sender of a received datagram) and its completion handler.
class SocketAsyncOperation {
public:
    using Handler = std::function<void(SocketAsyncOperation&)>;

    explicit SocketAsyncOperation(std::vector<std::uint8_t> buffer) : buffer_(std::move(buffer)) {}

    std::span<std::uint8_t> Buffer() { return buffer_; }
    IPEndPoint RemoteEndPoint() const;
    void SetRemoteEndPoint(const IPEndPoint& endPoint);
    std::size_t BytesTransferred() const;
    std::error_code Error() const;

    void AttachCompleted(Handler handler);
    void DetachCompleted();

    // Called by the socket on an I/O thread.
    void Complete(std::error_code error, std::size_t bytes, const IPEndPoint* sender);

private:
    mutable Mutex mutex_;
    std::vector<std::uint8_t> buffer_;
    IPEndPoint remote_ ZENTRO_GUARDED_BY(mutex_);
    std::size_t bytes_ ZENTRO_GUARDED_BY(mutex_) = 0;
    std::error_code error_ ZENTRO_GUARDED_BY(mutex_);
    Handler completed_ ZENTRO_GUARDED_BY(mutex_);
};

class UdpSocket {
public:
    // A new IPv4 datagram socket for UDP; throws std::system_error when none can be made.
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void Bind(const IPEndPoint& local);  // throws std::system_error

    // False when the operation could not be started; then no completion notice follows.
    bool SendToAsync(std::shared_ptr<SocketAsyncOperation> operation);
    bool ReceiveFromAsync(std::shared_ptr<SocketAsyncOperation> operation);

    void Close();  // aborts what is pending; harmless when repeated

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace zentro::platform

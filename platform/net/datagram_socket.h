// The datagram socket service: a listener bound to a local port that raises an event per
// received datagram on pool threads, and output streams whose every write leaves as one
// datagram. A socket is a shared handle: copies refer to the same socket. Not built on
// UdpSocket: that one is the SSDP search's reusable operations with completion notices, this
// one raises events on pool tasks with a pending limit; they share no more than a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentro::platform {

// A host by its text; for IPv4, the dotted-decimal form.
class HostName {
public:
    explicit HostName(std::u16string text) : text_(std::move(text)) {}
    const std::u16string& ToString() const { return text_; }

private:
    std::u16string text_;
};

class DatagramSocketMessageReceivedEventArgs {
public:
    DatagramSocketMessageReceivedEventArgs(std::vector<std::uint8_t> payload, HostName remoteAddress,
                                           std::shared_ptr<const void> pending = nullptr)
        : payload_(std::move(payload)),
          remoteAddress_(std::move(remoteAddress)),
          pending_(std::move(pending)) {}

    // The payload, to be read to its end.
    std::span<const std::uint8_t> GetDataStream() const { return payload_; }
    const HostName& RemoteAddress() const { return remoteAddress_; }
    // Keeps the message counted as pending (see SetMaxPendingMessages) until released,
    // for a handler that goes on after it has returned.
    std::shared_ptr<const void> GetDeferral() const { return pending_; }

private:
    std::vector<std::uint8_t> payload_;
    HostName remoteAddress_;
    std::shared_ptr<const void> pending_;
};

// Each Write leaves as one datagram to the stream's host and port.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    virtual void Flush() = 0;
};

class DatagramSocket {
public:
    using MessageReceivedHandler =
        std::function<void(DatagramSocket& sender, const DatagramSocketMessageReceivedEventArgs& args)>;

    DatagramSocket();  // not yet bound or opened

    // Takes the UDP port given as decimal text on every local address; throws if it cannot.
    void BindServiceName(std::u16string_view localService);
    // At most `count` messages in handling at once (from receipt until the handlers have
    // returned and their deferrals are released); a datagram beyond that is dropped unread.
    void SetMaxPendingMessages(std::size_t count);
    // Adds a handler, raised on a pool thread once per datagram until the socket is closed.
    void MessageReceived(MessageReceivedHandler handler);
    // Opens the socket towards `remoteHost` (IPv4 text; broadcast allowed) and port.
    std::shared_ptr<OutputStream> GetOutputStream(const HostName& remoteHost,
                                                  std::u16string_view remoteService);
    // Stops the socket and its events; harmless when repeated.
    void Close();

    struct Impl;  // the socket's state, shared with its pending operations

private:
    explicit DatagramSocket(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace zentro::platform

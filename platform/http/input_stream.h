// A readable byte stream whose reads can be cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace zentro::platform::http {

class InputStream {
public:
    virtual ~InputStream() = default;
    // Reads up to `max` bytes in place, with no copy: the view stays valid until the next read
    // of this stream. Empty means the end of the stream (or a `max` of 0). Blocks until data,
    // the end or a failure; throws OperationCanceledError once `token` is cancelled. The token
    // is borrowed: a copy per read would touch its shared count, which other threads share.
    virtual std::span<const std::uint8_t> ReadView(std::size_t max, const std::stop_token& token) = 0;

    // What holds the bytes of the last view past the next read: while it is held they stay
    // as they are, and the next views of the same block follow them in memory. Null when the
    // stream does not share its bytes.
    virtual const std::shared_ptr<const void>& ViewBlock() const {
        static const std::shared_ptr<const void> none;
        return none;
    }

    // Reads up to buffer.size() bytes into `buffer`; 0 means the end of the stream.
    std::size_t Read(std::span<std::uint8_t> buffer, const std::stop_token& token) {
        const std::span<const std::uint8_t> view = ReadView(buffer.size(), token);
        if (!view.empty()) std::memcpy(buffer.data(), view.data(), view.size());
        return view.size();
    }
};

// A stream over bytes already in memory.
class MemoryInputStream final : public InputStream {
public:
    explicit MemoryInputStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::span<const std::uint8_t> ReadView(std::size_t max, const std::stop_token& token) override;

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace zentro::platform::http

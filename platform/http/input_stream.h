// A readable byte stream whose reads can be cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

namespace zentro::platform::http {

class InputStream {
public:
    virtual ~InputStream() = default;
    // Reads up to buffer.size() bytes; 0 means the end of the stream. Blocks until data,
    // the end or a failure; throws OperationCanceledError once `token` is cancelled.
    virtual std::size_t Read(std::span<std::uint8_t> buffer, std::stop_token token) = 0;
};

// A stream over bytes already in memory.
class MemoryInputStream final : public InputStream {
public:
    explicit MemoryInputStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(std::span<std::uint8_t> buffer, std::stop_token token) override;

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace zentro::platform::http

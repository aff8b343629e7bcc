// A buffered text writer: UTF-8 without a byte-order mark, CR LF line ends, and nothing
// handed on before Flush, which passes everything buffered in a single write.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zentro::platform {

class StreamWriter {
public:
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    explicit StreamWriter(Sink write) : write_(std::move(write)) {}

    void WriteLine(std::u16string_view text);
    void Flush();

private:
    Sink write_;
    std::string buffer_;
};

}  // namespace zentro::platform

// Text to and from the bytes of the wire.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zentro::platform {

// UTF-8 of `text`, without a byte-order mark; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

// Every byte of `bytes` as UTF-8, zero bytes included; invalid bytes become U+FFFD and a
// byte-order mark is kept as U+FEFF.
std::u16string DecodeUtf8(std::span<const std::uint8_t> bytes);
inline std::u16string DecodeUtf8(std::string_view bytes) {
    return DecodeUtf8({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Reads `bytes` as a text reader does: UTF-8 unless a byte-order mark at the start selects
// UTF-8, UTF-16 LE/BE or UTF-32 LE/BE; the mark is not part of the text; invalid bytes
// become U+FFFD.
std::u16string ReadAllText(std::span<const std::uint8_t> bytes);

}  // namespace zentro::platform

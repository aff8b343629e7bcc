// Base64 with the standard alphabet, '=' padding and no line breaks. The encoder runs on
// every picture, so it works a 12-bit group at a time from a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentro::platform {

inline constexpr std::size_t Base64Length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

std::string EncodeBase64(std::span<const std::uint8_t> bytes);
std::u16string EncodeBase64U16(std::span<const std::uint8_t> bytes);
// Into `text`, replacing its contents; its storage is reused when large enough.
void EncodeBase64U16(std::span<const std::uint8_t> bytes, std::u16string& text);

// Strict: rejects characters outside the alphabet, a bad length and misplaced padding.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::u16string_view text);
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace zentro::platform

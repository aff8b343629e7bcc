/*
 * Turns a byte buffer into UTF-16 by looking for a byte-order mark at its start. Marked UTF-16 and
 * UTF-32 input goes through an ICU converter, while UTF-8 and unmarked input goes to DecodeUtf8.
 */
#include "platform/text/encoding.h"

#include <unicode/ucnv.h>

#include <stdexcept>

namespace zentro::platform {

namespace {

// Decodes with one of ICU's Unicode converters, whose substitution for an invalid sequence
// is U+FFFD.
std::u16string Decode(const char* encoding, std::span<const std::uint8_t> bytes) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::LocalUConverterPointer converter(ucnv_open(encoding, &status));
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    // One unit per byte is enough, since UTF-16 needs two bytes for a unit and UTF-32 four bytes
    // for at most two. Four bytes holding U+1F600 give 2 units in a buffer of 5. The extra unit
    // leaves room for ICU's closing zero.
    std::u16string out(bytes.size() + 1, u'\0');
    const auto* source = reinterpret_cast<const char*>(bytes.data());
    const auto length = ucnv_toUChars(converter.getAlias(), out.data(), static_cast<int32_t>(out.size()),
                                      source, static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

std::u16string ReadAllText(std::span<const std::uint8_t> bytes) {
    const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        // The size test comes first, so input shorter than the mark is not read past its end.
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    // UTF-32 LE before UTF-16 LE: its mark begins with the same two bytes.
    if (startsWith({0xFF, 0xFE, 0x00, 0x00})) return Decode("UTF-32LE", bytes.subspan(4));
    if (startsWith({0x00, 0x00, 0xFE, 0xFF})) return Decode("UTF-32BE", bytes.subspan(4));
    if (startsWith({0xFF, 0xFE})) return Decode("UTF-16LE", bytes.subspan(2));
    if (startsWith({0xFE, 0xFF})) return Decode("UTF-16BE", bytes.subspan(2));
    if (startsWith({0xEF, 0xBB, 0xBF})) return DecodeUtf8(bytes.subspan(3));
    return DecodeUtf8(bytes);
}

}  // namespace zentro::platform

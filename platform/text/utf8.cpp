// The one UTF-8 codec: hand-written, since most text on the wire is ASCII and ICU's
// converters cost more than the text for short strings.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/encoding.h"

namespace zentro::platform {

std::string EncodeUtf8(std::u16string_view text) {
    // ASCII, the usual case, is copied unit by unit.
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    std::string out(ascii, '\0');
    for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
    if (ascii == text.size()) return out;
    out.reserve(ascii + (text.size() - ascii) * 3);
    for (std::size_t i = ascii; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string DecodeUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] < 0x80) ++i;
    std::u16string out(i, u'\0');
    for (std::size_t k = 0; k < i; ++k) out[k] = static_cast<char16_t>(bytes[k]);
    if (i == bytes.size()) return out;
    out.reserve(bytes.size());
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i++];
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            continue;
        }
        // The bytes a lead takes, and the range of its first continuation byte, which rules
        // out overlong forms, surrogates and values past U+10FFFF.
        const std::size_t extra = lead < 0xC2 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        char32_t c = lead & (0x3F >> extra);
        std::size_t taken = 0;
        while (taken < extra && i < bytes.size() && bytes[i] >= low && bytes[i] <= high) {
            c = (c << 6) | (bytes[i++] & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++taken;
        }
        // One U+FFFD for each maximal part of a sequence that is no character.
        if (extra == 0 || taken < extra) {
            out += u'\xFFFD';
        } else if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace zentro::platform

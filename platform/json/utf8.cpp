/*
 * Converts text between UTF-16 and UTF-8 with two independent, stateless functions. Each copies
 * the leading ASCII run straight across, returns at once if that was the whole input, and
 * otherwise decodes one code point at a time and re-encodes it. Malformed input never stops a
 * conversion.
 */
#include "platform/json/utf8.h"

namespace zentro::platform::json {

std::string ToUtf8(std::u16string_view text) {
    // ASCII, the usual case, is copied unit by unit.
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    std::string out(ascii, '\0');
    for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
    if (ascii == text.size()) return out;
    // Three bytes per unit is the upper bound: a surrogate pair spends two units on four bytes.
    out.reserve(ascii + (text.size() - ascii) * 3);
    for (std::size_t i = ascii; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test comes before the look at the next unit. The `++i` below consumes the low
        // half, so D83D DE00 gives 0x1F600 once.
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

std::u16string FromUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    std::u16string out(i, u'\0');
    for (std::size_t k = 0; k < i; ++k) out[k] = static_cast<char16_t>(bytes[k]);
    if (i == bytes.size()) return out;
    out.reserve(bytes.size());
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // 9 marks a byte that cannot start a sequence; `ok` is then false, which also keeps
        // `kSmallest` from being indexed with it.
        const std::size_t extra = b < 0x80         ? 0
                                  : (b >> 5) == 6  ? 1
                                  : (b >> 4) == 14 ? 2
                                  : (b >> 3) == 30 ? 3
                                                   : 9;
        char32_t c = b & (0x7F >> extra);
        bool ok = extra <= 3 && i + extra < bytes.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(bytes[i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // The minimum per length rejects overlong forms: C0 80 decodes to 0, below 0x80.
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) || c < kSmallest[extra]) {
            out += u'\xFFFD';
            // Only one byte is skipped, so the bytes after a bad lead are read afresh: E2 82 41
            // gives two U+FFFD, then "A".
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += extra + 1;
    }
    return out;
}

}  // namespace zentro::platform::json

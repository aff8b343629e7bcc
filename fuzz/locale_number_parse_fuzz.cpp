// The styled number parse on arbitrary text and flags, with symbols that overlap (spaces,
// several-character signs and currency).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/locale/number_parse.h"
#include "platform/text/encoding.h"

// The first two bytes pick the symbols, styles and separators, and the rest is the text. Parsed
// values are checked for being finite, not for being the right number.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentro::platform::locale;
    if (size < 2) return 0;
    static const NumberFormatInfo arabic = [] {
        NumberFormatInfo i;
        i.numberDecimalSeparator = u",";
        i.numberGroupSeparator = u"\u202f";
        i.currencyDecimalSeparator = u".";
        i.currencyGroupSeparator = u"'";
        i.percentDecimalSeparator = u",";
        i.percentGroupSeparator = u"\u00a0";
        // The symbol ends in the currency decimal separator, so the dot after "kr" can belong to
        // either.
        i.currencySymbol = u"kr.";
        i.percentSymbol = u"%";
        i.negativeSign = u"\u061c-";
        i.positiveSign = u"+";
        i.digits = {u'٠', u'١', u'٢', u'٣', u'٤', u'٥', u'٦', u'٧', u'٨', u'٩'};
        return i;
    }();
    // Digits outside the Basic Multilingual Plane, symbols that hold bidi marks and spaces.
    static const NumberFormatInfo chakma = [] {
        NumberFormatInfo i;
        i.numberDecimalSeparator = u".";
        i.numberGroupSeparator = u",";
        i.currencyDecimalSeparator = u",";
        i.currencyGroupSeparator = u".";
        i.percentDecimalSeparator = u".";
        i.percentGroupSeparator = u",";
        i.currencySymbol = u"\u200f\u20aa \u200e";
        i.percentSymbol = u"\u200e%\u200e";
        i.negativeSign = u"\u200e\u2212";
        i.positiveSign = u"\u200e+";
        // Ten consecutive code points, each taking two UTF-16 units in the text.
        for (int d = 0; d < 10; ++d) i.digits[d] = U'\U00011136' + d;
        return i;
    }();
    const NumberFormatInfo& info = data[1] & 0x80 ? chakma : arabic;
    // Nine flag bits: data[0] gives the low eight and the lowest bit of data[1] the ninth, so
    // bytes 0x05 and 0x01 give 0x105.
    const auto styles = static_cast<NumberStyles>((data[0] | (data[1] << 8)) & 0x1ff);
    // Bits 1 to 7, modulo 3, give 0, 1 or 2. The top bit also picks the symbols: 0x80 means chakma
    // with 64 % 3 = 1.
    const auto separators = static_cast<Separators>((data[1] >> 1) % 3);
    const std::u16string text =
        zentro::platform::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    double value = 0;
    // A number too large for a double must be refused or come back finite.
    if (TryParseNumber(text, styles, separators, info, value) && !std::isfinite(value)) std::abort();
    return 0;
}

// Number text read under a set of style flags, with a culture's symbols. No ICU here, so
// the parse can be driven on its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentro::platform::locale {

enum class NumberStyles : std::uint32_t {
    None = 0,
    AllowLeadingWhite = 0x1,
    AllowTrailingWhite = 0x2,
    AllowLeadingSign = 0x4,
    AllowTrailingSign = 0x8,
    AllowParentheses = 0x10,
    AllowDecimalPoint = 0x20,
    AllowThousands = 0x40,
    AllowExponent = 0x80,
    AllowCurrencySymbol = 0x100,
};
constexpr NumberStyles operator|(NumberStyles a, NumberStyles b) {
    return static_cast<NumberStyles>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool Has(NumberStyles set, NumberStyles flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

struct NumberFormatInfo {
    std::u16string numberDecimalSeparator;
    std::u16string numberGroupSeparator;
    std::u16string currencyDecimalSeparator;
    std::u16string currencyGroupSeparator;
    std::u16string percentDecimalSeparator;
    std::u16string percentGroupSeparator;
    std::u16string currencySymbol;
    std::u16string percentSymbol;
    std::u16string negativeSign;
    std::u16string positiveSign;
    int currencyPositivePattern = 0;  // 0 "$n", 1 "n$", 2 "$ n", 3 "n $"
    int percentPositivePattern = 0;   // 0 "n %", 1 "n%", 2 "%n", 3 "% n"
    std::array<char32_t, 10> digits{U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9'};
};

// Which of the culture's separator pairs a text is written with. Currency texts may also use
// the number separators where those differ.
enum class Separators { Number, Currency, Percent };

// The finite value of `text`; false when the text does not read or the value is not finite.
// U+00A0 and U+202F count as white space, and bidi marks are passed over.
bool TryParseNumber(std::u16string_view text, NumberStyles styles, Separators separators,
                    const NumberFormatInfo& info, double& value);

}  // namespace zentro::platform::locale

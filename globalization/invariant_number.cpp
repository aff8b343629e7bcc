/*
 * Reads number texts by fixed rules, independent of the process locale. Both readers trim ASCII
 * white space and rely on Split, which checks the whole text against one grammar and reduces it to
 * a sign, a digit string and a point position. The integer reader adds the digits up under
 * overflow checks; the double reader leaves the conversion to std::from_chars. No state is kept
 * between calls, and a text that does not fit gives an empty optional.
 */
#include "globalization/invariant_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zentro::globalization {

namespace {

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

// [sign] digits [. digits] [e [sign] digits], at least one digit before the exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // all mantissa digits, point removed
    // May be negative or lie past the last digit: "5e-3" gives digits "5" with -2, "5e2" gives
    // digits "5" with 3.
    long pointAt = 0;    // digits before the point, after the exponent is applied
};

std::optional<Decimal> Split(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    for (; i < text.size() && IsDigit(text[i]); ++i) d.digits += text[i];
    d.pointAt = static_cast<long>(d.digits.size());
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i) d.digits += text[i];
    if (d.digits.empty()) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
        long exponent = 0;
        // The exponent stops growing once it reaches 100000, so no run of digits can overflow it.
        // The rest are still consumed, or the check for leftover text would refuse them.
        for (; i < text.size() && IsDigit(text[i]); ++i)
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        d.pointAt += negativeExponent ? -exponent : exponent;
    }
    if (i != text.size()) return std::nullopt;
    return d;
}

}  // namespace

std::optional<std::int64_t> ReadWholeNumber(std::string_view text) {
    text = Trim(text);
    // Plain digits, as a host writes a time, read directly: 18 of them never overflow.
    const std::size_t digitsFrom = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A lone sign fails the size test, and a point or exponent ends the digit loop early; both
    // then go through Split.
    if (text.size() > digitsFrom && text.size() - digitsFrom <= 18) {
        std::int64_t value = 0;
        std::size_t i = digitsFrom;
        for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
        if (i == text.size()) return text[0] == '-' ? -value : value;
    }
    const std::optional<Decimal> d = Split(text);
    if (!d) return std::nullopt;
    // Digits after the point must all be zeros; the ones before make the value.
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
    const long size = static_cast<long>(d->digits.size());
    // "1.5e1" has digits "15" and pointAt 2, so both count and the value is 15. "1.5" has pointAt
    // 1, so the 5 is a fraction and the text is refused. Places past the last digit count as
    // zeros.
    for (long i = 0; i < std::max(size, d->pointAt); ++i) {
        const int digit = i < size ? d->digits[i] - '0' : 0;
        if (i >= d->pointAt) {
            if (digit != 0) return std::nullopt;
            continue;
        }
        // Tested before multiplying, so that magnitude never passes 2^63 and cannot wrap.
        if (magnitude > (kLimit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (magnitude > kLimit - (d->negative ? 0 : 1)) return std::nullopt;
    // 2^63 itself has no positive int64 form to negate, so the minimum is returned directly.
    if (d->negative)
        return magnitude == kLimit ? std::numeric_limits<std::int64_t>::min()
                                   : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> ReadDouble(std::string_view text) {
    text = Trim(text);
    if (text == "INF") return std::numeric_limits<double>::infinity();
    if (text == "-INF") return -std::numeric_limits<double>::infinity();
    // Checked first because std::from_chars would also accept words such as "nan" and "inf".
    const std::optional<Decimal> d = Split(text);
    if (!d) return std::nullopt;
    // Most texts read as they stand; the rest go through their normal form.
    double value = 0;
    // std::from_chars takes no leading plus sign.
    if (text.front() != '+') {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size()) return value;
    }
    // "+12.5" becomes "0.125e2". The sign is left out here and put back on return.
    const std::string normal = "0." + d->digits + "e" + std::to_string(d->pointAt);
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error == std::errc::result_out_of_range) {
        const bool anyDigit = d->digits.find_first_not_of('0') != std::string::npos;
        // The first nonzero digit tells overflow from underflow: "1e400" has pointAt 401 and gives
        // infinity, "1e-400" has -399 and gives zero.
        const long lead = static_cast<long>(d->digits.find_first_not_of('0'));
        value = anyDigit && d->pointAt - lead > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    (void)end;
    return d->negative ? -value : value;
}

}  // namespace zentro::globalization

// The request, reply and error objects of the locale operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentro::globalization {

// Each date operation hands RunOperation one of these: ParseDate gives ParsingError, FormatDate
// FormattingError, GetDatePattern PatternError, and the others UnknownError.
enum class ErrorCode : std::int32_t {
    UnknownError = 0,
    FormattingError = 1,
    ParsingError = 2,
    PatternError = 3,
};

// The date operations compare these texts exactly, so "Full" counts the same as an absent
// formatLength.
struct Options {
    std::optional<std::u16string> type;
    std::optional<std::u16string> formatLength;
    std::optional<std::u16string> selector;
    std::optional<std::u16string> item;
};

struct GlobalizationOptions {
    std::optional<Options> options;
    // Not optional, so a missing date cannot be told from 0.
    std::int64_t date = 0;
    std::optional<std::u16string> dateString;
    std::optional<std::u16string> currencyCode;
    std::optional<std::u16string> numberString;
    double number = 0;
};

struct GlobalizationError {
    GlobalizationError(ErrorCode c, std::u16string m) : code(c), message(std::move(m)) {}
    ErrorCode code;
    std::u16string message;
};

// ParseDate fills this by position: reordering the fields would still compile but swap their
// values.
struct DateFormat {
    std::int32_t year = 0;
    std::int32_t month = 0;  // 0 is January
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
};

struct DatePattern {
    std::u16string pattern;
    std::u16string timezone;
    double utc_offset = 0;  // seconds, east of Greenwich positive
    // GetDatePattern puts 0 here, whatever the zone.
    double dst_offset = 0;
};

// Six of the eight arguments are strings, so swapped neighbours such as positive and negative
// still compile. The strings are taken by value and moved into place.
struct NumberPattern {
    NumberPattern(std::u16string pattern_, std::u16string symbol_, std::int32_t fraction_,
                  std::u16string positive_, std::u16string negative_, std::int32_t rounding_,
                  std::u16string decimal_, std::u16string grouping_)
        : pattern(std::move(pattern_)),
          symbol(std::move(symbol_)),
          fraction(fraction_),
          positive(std::move(positive_)),
          negative(std::move(negative_)),
          rounding(rounding_),
          decimal(std::move(decimal_)),
          grouping(std::move(grouping_)) {}
    std::u16string pattern;
    std::u16string symbol;
    std::int32_t fraction;
    std::u16string positive;
    std::u16string negative;
    std::int32_t rounding;
    std::u16string decimal;
    std::u16string grouping;
};

}  // namespace zentro::globalization

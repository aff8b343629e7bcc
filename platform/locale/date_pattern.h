// A direct formatter for the date patterns of a culture: the pattern letters its patterns
// use, written from the culture's own names and digits. Patterns with any other letter
// are left to ICU's formatter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentro::platform::locale {

struct DateFieldNames {
    // [0] format context, [1] stand-alone; then wide, abbreviated, narrow (, short for days).
    std::array<std::array<std::vector<std::u16string>, 3>, 2> months;
    std::array<std::array<std::vector<std::u16string>, 4>, 2> weekdays;  // Sunday first
    std::array<std::u16string, 2> amPm;
    std::array<char16_t, 10> digits{};
};

// The local date-time of a Gregorian instant, from its local milliseconds since 1970.
struct LocalFields {
    std::int64_t year;
    int month;  // 1 to 12
    int day;
    int weekday;  // Sunday 0
    int hour;
    int minute;
    int second;
    int millisecond;
};
LocalFields FieldsOf(double localMilliseconds);

// Appends `pattern` for `fields` to `out`; false (with `out` in any state) when the pattern
// holds a letter this formatter does not write.
bool FormatPattern(std::u16string_view pattern, const LocalFields& fields, const DateFieldNames& names,
                   std::u16string& out);

}  // namespace zentro::platform::locale

#include "platform/locale/date_pattern.h"

#include <cmath>

namespace zentro::platform::locale {

namespace {

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

void AppendNumber(std::u16string& out, std::int64_t value, int minDigits, const DateFieldNames& names) {
    char16_t buffer[24];
    int n = 0;
    do {
        buffer[n++] = names.digits[value % 10];
        value /= 10;
    } while (value > 0);
    for (int pad = minDigits - n; pad > 0; --pad) out += names.digits[0];
    while (n > 0) out += buffer[--n];
}

bool AppendName(std::u16string& out, const std::vector<std::u16string>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size() || list[index].empty()) return false;
    out += list[index];
    return true;
}

// One field of `count` letters `letter`; false for what is left to ICU.
bool AppendField(std::u16string& out, char16_t letter, int count, const LocalFields& f,
                 const DateFieldNames& n) {
    switch (letter) {
        case u'y':
            AppendNumber(out, count == 2 ? f.year % 100 : f.year, count, n);
            return true;
        case u'M':
        case u'L': {
            const int context = letter == u'M' ? 0 : 1;
            if (count <= 2) {
                AppendNumber(out, f.month, count, n);
                return true;
            }
            const int width = count == 4 ? 0 : count == 3 ? 1 : count == 5 ? 2 : -1;
            return width >= 0 && AppendName(out, n.months[context][width], f.month - 1);
        }
        case u'd':
            if (count > 2) return false;
            AppendNumber(out, f.day, count, n);
            return true;
        case u'E':
        case u'c': {
            const int context = letter == u'E' ? 0 : 1;
            if (letter == u'c' && count < 3) return false;
            const int width = count == 4 ? 0 : count <= 3 ? 1 : count == 5 ? 2 : count == 6 ? 3 : -1;
            return width >= 0 && AppendName(out, n.weekdays[context][width], f.weekday);
        }
        case u'a':
            if (count > 3 || n.amPm[f.hour < 12 ? 0 : 1].empty()) return false;
            out += n.amPm[f.hour < 12 ? 0 : 1];
            return true;
        case u'h':
            AppendNumber(out, f.hour % 12 == 0 ? 12 : f.hour % 12, count, n);
            return true;
        case u'H':
            AppendNumber(out, f.hour, count, n);
            return true;
        case u'K':
            AppendNumber(out, f.hour % 12, count, n);
            return true;
        case u'k':
            AppendNumber(out, f.hour == 0 ? 24 : f.hour, count, n);
            return true;
        case u'm':
            AppendNumber(out, f.minute, count, n);
            return true;
        case u's':
            AppendNumber(out, f.second, count, n);
            return true;
        case u'S': {
            // Fractions are cut, not rounded, to the count of letters.
            const int value = count == 1   ? f.millisecond / 100
                              : count == 2 ? f.millisecond / 10
                                           : f.millisecond;
            AppendNumber(out, value, count > 3 ? 3 : count, n);
            if (count > 3) AppendNumber(out, 0, count - 3, n);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

LocalFields FieldsOf(double localMilliseconds) {
    const auto ms = static_cast<std::int64_t>(std::floor(localMilliseconds));
    constexpr std::int64_t kDay = 86400000;
    std::int64_t days = ms / kDay;
    std::int64_t inDay = ms % kDay;
    if (inDay < 0) {
        inDay += kDay;
        --days;
    }
    LocalFields f{};
    f.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Days to the proleptic Gregorian civil date.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    f.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    f.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    f.year = yoe + era * 400 + (f.month <= 2 ? 1 : 0);
    f.hour = static_cast<int>(inDay / 3600000);
    f.minute = static_cast<int>(inDay / 60000 % 60);
    f.second = static_cast<int>(inDay / 1000 % 60);
    f.millisecond = static_cast<int>(inDay % 1000);
    return f;
}

bool FormatPattern(std::u16string_view pattern, const LocalFields& fields, const DateFieldNames& names,
                   std::u16string& out) {
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            // 'literal text', and '' for one quote, inside or outside a literal.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            for (++i; i < pattern.size(); ++i) {
                if (pattern[i] == u'\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                        out += u'\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                out += pattern[i];
            }
            if (i == pattern.size()) return false;  // unterminated literal
            ++i;
        } else if (IsLetter(c)) {
            std::size_t end = i;
            while (end < pattern.size() && pattern[end] == c) ++end;
            if (!AppendField(out, c, static_cast<int>(end - i), fields, names)) return false;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return true;
}

}  // namespace zentro::platform::locale

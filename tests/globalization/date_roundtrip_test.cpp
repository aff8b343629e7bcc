// Every culture ICU has reads back what it prints: each of the five date patterns, over
// instants from the year 1 to 9999, to the fields the pattern shows.
#include <unicode/locid.h>

#include <cstdint>
#include <string>
#include <vector>

#include "locale_fixture.h"
#include "platform/locale/culture.h"
#include "platform/locale/date_pattern.h"

namespace zentro::testing {
namespace {

using platform::locale::Culture;
using platform::locale::DateTimeParts;
using platform::locale::LocalFields;
using platform::locale::LocalTimeZone;

// Milliseconds since 1970 of a proleptic Gregorian date and time in UTC.
double UtcMilliseconds(std::int64_t y, int m, int d, int hour, int minute, int second, int ms) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return static_cast<double>(((days * 24 + hour) * 60 + minute) * 60 + second) * 1000 + ms;
}

// Instants whose local time (New York in the tests) covers the calendar edges: the first
// and last years, the Julian gap of 1582, leap days, both halves of the day, midnight and noon.
std::vector<double> Instants() {
    struct Utc {
        int y, m, d, hour, minute, second, ms;
    };
    static constexpr Utc kTimes[] = {
        {1, 6, 15, 17, 5, 9, 1},        {7, 3, 1, 4, 59, 0, 999},      {10, 12, 31, 23, 0, 0, 0},
        {59, 2, 28, 12, 30, 30, 500},   {99, 11, 9, 16, 0, 1, 20},     {100, 2, 28, 8, 8, 8, 8},
        {999, 12, 31, 13, 45, 0, 0},    {1000, 1, 1, 17, 0, 0, 0},     {1500, 3, 1, 5, 1, 2, 3},
        {1582, 10, 10, 15, 10, 10, 0},  {1582, 10, 15, 3, 0, 0, 0},    {1600, 2, 29, 22, 22, 22, 222},
        {1899, 7, 4, 11, 11, 11, 111},  {1969, 12, 31, 23, 59, 59, 0}, {2000, 2, 29, 4, 0, 0, 0},
        {2024, 3, 10, 7, 30, 0, 0},     {2024, 11, 3, 5, 30, 0, 0},    {5000, 8, 19, 16, 20, 40, 60},
        {9999, 12, 31, 4, 59, 59, 999},
    };
    std::vector<double> out;
    for (const Utc& t : kTimes)
        out.push_back(UtcMilliseconds(t.y, t.m, t.d, t.hour, t.minute, t.second, t.ms));
    return out;
}

// Which fields a pattern shows, from its letters outside quoted literals.
struct Shown {
    int year = 0;  // letters of y
    bool month = false, day = false, minute = false, second = false;
    int hour = 0;  // 0 none, 12 the hour of a half day, 24 the whole hour
    bool dayPeriod = false;
    int fraction = 0;
};

Shown ShownBy(std::u16string_view pattern) {
    Shown s;
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            const std::size_t end = pattern.find(u'\'', i + 1);
            i = end == std::u16string_view::npos ? pattern.size() : end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < pattern.size() && pattern[end] == c) ++end;
        const int count = static_cast<int>(end - i);
        switch (c) {
            case u'y':
                s.year = count;
                break;
            case u'M':
            case u'L':
                s.month = true;
                break;
            case u'd':
                s.day = true;
                break;
            case u'H':
            case u'k':
                s.hour = 24;
                break;
            case u'h':
            case u'K':
                if (s.hour == 0) s.hour = 12;
                break;
            case u'a':
            case u'b':
            case u'B':
                s.dayPeriod = true;
                break;
            case u'm':
                s.minute = true;
                break;
            case u's':
                s.second = true;
                break;
            case u'S':
                s.fraction = count;
                break;
            default:
                break;
        }
        i = end;
    }
    if (s.hour == 12 && s.dayPeriod) s.hour = 24;
    return s;
}

// The first field that differs, or empty.
std::string Mismatch(const Shown& s, const LocalFields& want, const DateTimeParts& got) {
    // A year of two digits reads back within the century around today, as a typed one does.
    const bool twoDigits = s.year == 2 || (s.year == 1 && want.year >= 10 && want.year <= 99);
    if (s.year && (twoDigits ? got.year % 100 != want.year % 100 : got.year != want.year)) return "year";
    if (s.month && got.month != want.month) return "month";
    if (s.day && got.day != want.day) return "day";
    if (s.hour && got.hour % s.hour != want.hour % s.hour) return "hour";
    if (s.minute && got.minute != want.minute) return "minute";
    if (s.second && got.second != want.second) return "second";
    return {};
}

// The thread sanitizer finds nothing in one thread and slows ICU's set-up of each culture
// several times over; there a quarter of the cultures, the others in the other builds.
#if defined(__SANITIZE_THREAD__)
#define ZENTRO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZENTRO_THREAD_SANITIZER 1
#endif
#endif
#if defined(ZENTRO_THREAD_SANITIZER)
constexpr int kCultureStride = 4;
#else
constexpr int kCultureStride = 1;
#endif

TEST(DateRoundTrip, EveryCultureReadsBackEachPatternOverTheYears) {
    const std::vector<double> instants = Instants();
    const LocalTimeZone& zone = LocalTimeZone::Get();
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    ASSERT_GT(count, 500);
    std::vector<std::string> failures;
    int failed = 0;
    for (int32_t l = 0; l < count; l += kCultureStride) {
        UErrorCode status = U_ZERO_ERROR;
        const std::string tag = locales[l].toLanguageTag<std::string>(status);
        const std::shared_ptr<const Culture> culture = Culture::Find(std::u16string(tag.begin(), tag.end()));
        EXPECT_EQ(Utf8(culture->Name()), tag);
        const platform::locale::DateTimeFormatInfo& d = culture->DateTimeFormat();
        for (const std::u16string* pattern : {&d.fullDateTimePattern, &d.longDatePattern, &d.shortDatePattern,
                                              &d.longTimePattern, &d.shortTimePattern}) {
            const Shown shown = ShownBy(*pattern);
            for (const double instant : instants) {
                const platform::locale::LocalDateTime local = zone.ToLocalTime(instant);
                const std::u16string text = culture->Format(u"{0:" + *pattern + u"}", local);
                std::string what;
                try {
                    what = Mismatch(shown, platform::locale::FieldsOf(local.localMilliseconds),
                                    culture->ParseExact(text, *pattern));
                } catch (const std::exception& e) {
                    what = e.what();
                }
                if (what.empty()) continue;
                if (++failed <= 20)
                    failures.push_back(tag + " \"" + Utf8(*pattern) + "\" \"" + Utf8(text) + "\": " + what);
            }
        }
    }
    std::string report;
    for (const std::string& f : failures) report += f + "\n";
    EXPECT_EQ(failed, 0) << report;
}

}  // namespace
}  // namespace zentro::testing

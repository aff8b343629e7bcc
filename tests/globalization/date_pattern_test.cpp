// The direct date formatter against ICU's own, in the local time zone.
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "locale_fixture.h"
#include "platform/locale/culture.h"

namespace zentro::testing {
namespace {

using platform::locale::Culture;
using platform::locale::LocalTimeZone;

// Prints the same instant with the same pattern twice and compares the two texts as UTF-8. One
// side turns the instant into local time first and passes the pattern inside a format item; the
// other, IcuFormat, hands both to an icu::SimpleDateFormat. That formatter takes ICU's default
// time zone, so the sides can agree only while it and LocalTimeZone stand for the same zone.
std::u16string IcuFormat(const Culture& culture, const std::u16string& pattern, double instant) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag(culture.Name().begin(), culture.Name().end());
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    // ICU gives Thai, Persian and Saudi locales other calendars by default; without this, th-TH
    // would print the year 2024 as 2567.
    locale.setKeywordValue("calendar", "gregorian", status);
    const icu::SimpleDateFormat format(
        icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())), locale, status);
    // An ICU call does nothing once status holds a failure, so this one check covers the three
    // calls above.
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString text;
    format.format(instant, text);
    return {text.getBuffer(), text.getBuffer() + text.length()};
}

TEST(DatePattern, WritesWhatIcuWritesInManyCultures) {
    const std::u16string_view cultures[] = {u"en-US", u"de-DE", u"fr-FR", u"ar-SA", u"ja-JP", u"zh-Hant-TW",
                                            u"ru-RU", u"hi-IN", u"th-TH", u"fa-IR", u"he-IL", u"ko-KR",
                                            u"es-ES", u"pt-BR", u"sv-SE", u"cs-CZ", u"pl-PL", u"el-GR",
                                            u"my-MM", u"bn-BD", u"en-GB", u"ca-ES", u"vi-VN", u"sr-Cyrl-RS"};
    // Before 1970, around the spring gap and the autumn overlap in New York, far ahead.
    const double instants[] = {-1.0,
                               -86400000.0 * 365 * 300,
                               1710052200000.0,
                               1710055800000.0,
                               1730611800000.0,
                               1730615400000.0,
                               253402300799000.0};
    for (const auto name : cultures) {
        const auto culture = Culture::Find(name);
        const auto& d = culture->DateTimeFormat();
        for (const std::u16string* pattern : {&d.fullDateTimePattern, &d.longDatePattern, &d.shortDatePattern,
                                              &d.longTimePattern, &d.shortTimePattern}) {
            // In New York 1710052200000 and 1710055800000 are 01:30 and 03:30 on 10 March 2024,
            // one hour apart; 1730611800000 and 1730615400000 both read 01:30 on 3 November, first
            // in summer time, then in standard time.
            for (const double instant : instants) {
                SCOPED_TRACE(Utf8(name) + " " + Utf8(*pattern) + " " + std::to_string(instant));
                const auto local = LocalTimeZone::Get().ToLocalTime(instant);
                EXPECT_EQ(Utf8(culture->Format(u"{0:" + *pattern + u"}", local)),
                          Utf8(IcuFormat(*culture, *pattern, instant)));
            }
        }
    }
}

}  // namespace
}  // namespace zentro::testing

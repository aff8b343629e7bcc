// Date patterns, formatting, exact parsing, names, week start, time zone and culture name.
#include <stdexcept>

#include "locale_fixture.h"
#include "platform/locale/culture.h"

namespace zentro::testing {
namespace {

// Sends JSON requests for date operations through Proxy and compares each reply as exact text, so
// member order, escapes and the kind of space all count. Most operations are rows of kDates, each
// with its culture, operation, request and expected reply, which one test hands to ExpectReply.
// The pattern and length tests set the culture themselves and build their JSON from parts, this
// constant being the fixed tail of a pattern reply. The last test leaves the JSON layer out and
// calls Culture::Format directly.
constexpr std::u16string_view kZone = u"\"timezone\":\"Eastern Standard Time\",\"utc_offset\":-18000}";
// Builds the whole expected reply around one pattern. The pattern is inserted as it stands, so it
// must already be escaped for JSON: M/d/yy has to come in as M\/d\/yy. The offsets are in seconds,
// -18000 being five hours west of UTC.
std::u16string Pattern(std::u16string_view pattern) {
    return u"{\"dst_offset\":0,\"pattern\":\"" + std::u16string(pattern) + u"\"," + std::u16string(kZone);
}

// A selector of date or time picks one half of the pattern, and anything else gives date and time
// together. Both words are compared with case: "DATE" counts as no selector, and "Full" as a
// length other than full. With a selector, only "full" gives the long form; a missing length or
// "long" gives the short one, so long with time yields h:mm without seconds. With no selector, an
// absent length still gives the full form.
TEST_F(LocaleTest, SelectorAndFormatLengthChooseThePattern) {
    // Each pair is a request and the pattern expected for it. The space before the day period is
    // U+202F, the narrow no-break space of ICU's en-US data; an ordinary space there would fail
    // the comparison.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"{}", u"EEEE, MMMM d, y 'at' h:mm:ss\u202fa"},
        {u"{\"options\":{}}", u"EEEE, MMMM d, y 'at' h:mm:ss\u202fa"},
        {u"{\"options\":{\"formatLength\":\"full\"}}", u"EEEE, MMMM d, y 'at' h:mm:ss\u202fa"},
        {u"{\"options\":{\"formatLength\":\"full\",\"selector\":\"date\"}}", u"EEEE, MMMM d, y"},
        {u"{\"options\":{\"formatLength\":\"full\",\"selector\":\"time\"}}", u"h:mm:ss\u202fa"},
        {u"{\"options\":{\"selector\":\"date\"}}", u"M\\/d\\/yy"},
        {u"{\"options\":{\"formatLength\":\"long\",\"selector\":\"time\"}}", u"h:mm\u202fa"},
        {u"{\"options\":{\"formatLength\":\"Full\",\"selector\":\"date\"}}", u"M\\/d\\/yy"},
        {u"{\"options\":{\"selector\":\"DATE\"}}", u"EEEE, MMMM d, y 'at' h:mm:ss\u202fa"},
        // The standard offset, also in summer.
        {u"{\"date\":1719835200000,\"options\":{\"selector\":\"date\"}}", u"M\\/d\\/yy"},
    };
    // The requests name no culture, so it has to be set before the first call.
    Proxy::SetCulture(u"en-US");
    for (const auto& [argument, pattern] : cases)
        EXPECT_EQ(Utf8(Proxy::GetDatePattern(argument)), Utf8(Pattern(pattern))) << Utf8(argument);
}

// 1719835200000 is 2024-07-01 12:00 UTC, 08:00 in New York; 1705320000000 is 2024-01-15.
const OperationCase kDates[] = {
    // The epoch, west of Greenwich, falls on the last day of 1969.
    {u"en-US", &Proxy::FormatDate, u"{}", u"{\"value\":\"Wednesday, December 31, 1969 at 7:00:00\u202fPM\"}"},
    {u"en-US", &Proxy::FormatDate, u"{\"date\":-86400000,\"options\":{\"selector\":\"date\"}}",
     u"{\"value\":\"12/30/69\"}"},
    {u"en-US", &Proxy::FormatDate, u"{\"date\":1719835200000,\"options\":{\"selector\":\"time\"}}",
     u"{\"value\":\"8:00\u202fAM\"}"},
    {u"de-DE", &Proxy::FormatDate, u"{\"date\":1719835200000}",
     u"{\"value\":\"Montag, 1. Juli 2024 um 08:00:00\"}"},
    {u"fr-FR", &Proxy::FormatDate,
     u"{\"date\":1719835200000,\"options\":{\"formatLength\":\"full\","
     u"\"selector\":\"date\"}}",
     u"{\"value\":\"lundi 1 juillet 2024\"}"},
    {u"en-US", &Proxy::FormatDate, u"{\"date\":253402318800000}",
     u"{\"code\":1,\"message\":\"the date lies outside the years 1 to 9999\"}"},
    {u"en-US", &Proxy::IsDaylightSaving, u"{\"date\":253402318800000}",
     u"{\"code\":0,\"message\":\"the date lies outside the years 1 to 9999\"}"},
    {u"en-US", &Proxy::IsDaylightSaving, u"{\"date\":1719835200000}", u"{\"dst\":true}"},
    {u"en-US", &Proxy::IsDaylightSaving, u"{\"date\":1705320000000}", u"{\"dst\":false}"},
    // The zone's rules hold to the year 9999; before them New York kept its mean solar time.
    {u"en-US", &Proxy::IsDaylightSaving, u"{\"date\":253386446400000}", u"{\"dst\":true}"},
    {u"en-US", &Proxy::IsDaylightSaving, u"{\"date\":253372017600000}", u"{\"dst\":false}"},
    {u"en-US", &Proxy::IsDaylightSaving, u"{\"date\":-30594542400000}", u"{\"dst\":false}"},
    // 1600-02-29 exists in both calendars, 1500-02-29 only in the Julian one.
    {u"en-US", &Proxy::FormatDate, u"{\"date\":-11670955200000,\"options\":{\"selector\":\"date\"}}",
     u"{\"value\":\"2/29/00\"}"},
    {u"en-US", &Proxy::ParseDate,
     u"{\"dateString\":\"Thursday, February 29, 1500\",\"options\":{\"formatLength\":\"full\","
     u"\"selector\":\"date\"}}",
     u"{\"code\":2,\"message\":\"the text names no valid date\"}"},
    {u"en-US", &Proxy::ParseDate, u"{\"dateString\":\"1/15/24\",\"options\":{\"selector\":\"date\"}}",
     u"{\"day\":15,\"hour\":0,\"millisecond\":0,\"minute\":0,\"month\":0,\"second\":0,\"year\":2024}"},
    {u"en-US", &Proxy::ParseDate, u"{\"dateString\":\"12/31/99\",\"options\":{\"selector\":\"date\"}}",
     u"{\"day\":31,\"hour\":0,\"millisecond\":0,\"minute\":0,\"month\":11,\"second\":0,\"year\":1999}"},
    {u"en-US", &Proxy::ParseDate,
     u"{\"dateString\":\"3:45:30 PM\",\"options\":{\"formatLength\":\"full\",\"selector\":\"time\"}}",
     u"{\"day\":1,\"hour\":15,\"millisecond\":0,\"minute\":45,\"month\":0,\"second\":30,\"year\":1970}"},
    {u"en-US", &Proxy::ParseDate, u"{\"dateString\":\"12:05\u00a0AM\",\"options\":{\"selector\":\"time\"}}",
     u"{\"day\":1,\"hour\":0,\"millisecond\":0,\"minute\":5,\"month\":0,\"second\":0,\"year\":1970}"},
    // 02:30 on 10 March 2024 does not exist in New York; the parse still reads it.
    {u"de-DE", &Proxy::ParseDate, u"{\"dateString\":\"Sonntag, 10. März 2024 um 02:30:00\"}",
     u"{\"day\":10,\"hour\":2,\"millisecond\":0,\"minute\":30,\"month\":2,\"second\":0,\"year\":2024}"},
    {u"fr-FR", &Proxy::ParseDate, u"{\"dateString\":\"15/01/2024\",\"options\":{\"selector\":\"date\"}}",
     u"{\"day\":15,\"hour\":0,\"millisecond\":0,\"minute\":0,\"month\":0,\"second\":0,\"year\":2024}"},
    {u"en-US", &Proxy::ParseDate, u"{\"dateString\":\"1/15/24 \",\"options\":{\"selector\":\"date\"}}",
     u"{\"code\":2,\"message\":\"the text does not match the date pattern\"}"},
    {u"en-US", &Proxy::ParseDate, u"{\"dateString\":\"2/30/24\",\"options\":{\"selector\":\"date\"}}",
     u"{\"code\":2,\"message\":\"the text names no valid date\"}"},
    {u"en-US", &Proxy::ParseDate, u"{\"dateString\":\" \"}",
     u"{\"code\":2,\"message\":\"the text does not match the date pattern\"}"},
    // One calendar, proleptic Gregorian, before 1582 too: 1000-01-01T12:00Z, and a day of
    // the Julian gap.
    {u"en-US", &Proxy::FormatDate,
     u"{\"date\":-30610180800000,\"options\":{\"formatLength\":\"full\",\"selector\":\"date\"}}",
     u"{\"value\":\"Wednesday, January 1, 1000\"}"},
    {u"en-US", &Proxy::FormatDate, u"{\"date\":-30610180800000}",
     u"{\"value\":\"Wednesday, January 1, 1000 at 7:03:58\u202fAM\"}"},
    {u"en-US", &Proxy::ParseDate,
     u"{\"dateString\":\"Sunday, October 10, 1582\",\"options\":{\"formatLength\":\"full\","
     u"\"selector\":\"date\"}}",
     u"{\"day\":10,\"hour\":0,\"millisecond\":0,\"minute\":0,\"month\":9,\"second\":0,\"year\":1582}"},
    {u"en-US", &Proxy::ParseDate, u"{\"dateString\":\"2/29/00\",\"options\":{\"selector\":\"date\"}}",
     u"{\"day\":29,\"hour\":0,\"millisecond\":0,\"minute\":0,\"month\":1,\"second\":0,\"year\":2000}"},
    // A day period with a space of its own ("p.\u00a0m."), typed with any of the three spaces.
    {u"es-CO", &Proxy::ParseDate, u"{\"dateString\":\"3:45 p. m.\",\"options\":{\"selector\":\"time\"}}",
     u"{\"day\":1,\"hour\":15,\"millisecond\":0,\"minute\":45,\"month\":0,\"second\":0,\"year\":1970}"},
    {u"es-CO", &Proxy::ParseDate,
     u"{\"dateString\":\"3:45\u00a0a.\u202fm.\",\"options\":{\"selector\":\"time\"}}",
     u"{\"day\":1,\"hour\":3,\"millisecond\":0,\"minute\":45,\"month\":0,\"second\":0,\"year\":1970}"},
    {u"es-CO", &Proxy::ParseDate, u"{\"dateString\":\"lunes, 1 de julio de 2024, 8:00:00\u202fa.\u00a0m.\"}",
     u"{\"day\":1,\"hour\":8,\"millisecond\":0,\"minute\":0,\"month\":6,\"second\":0,\"year\":2024}"},
    {u"es-CO", &Proxy::ParseDate, u"{\"dateString\":\"3:45 p.m.\",\"options\":{\"selector\":\"time\"}}",
     u"{\"code\":2,\"message\":\"the text does not match the date pattern\"}"},
    {u"en-US", &Proxy::GetDateNames, u"{\"options\":{\"type\":\"narrow\"}}",
     u"{\"value\":[\"Jan\",\"Feb\",\"Mar\",\"Apr\",\"May\",\"Jun\",\"Jul\",\"Aug\",\"Sep\",\"Oct\",\"Nov\","
     u"\"Dec\","
     u"\"\"]}"},
    {u"en-US", &Proxy::GetDateNames, u"{\"options\":{\"type\":\"narrow\",\"item\":\"days\"}}",
     u"{\"value\":[\"Sun\",\"Mon\",\"Tue\",\"Wed\",\"Thu\",\"Fri\",\"Sat\"]}"},
    {u"fr-FR", &Proxy::GetDateNames, u"{\"options\":{\"item\":\"days\"}}",
     u"{\"value\":[\"dimanche\",\"lundi\",\"mardi\",\"mercredi\",\"jeudi\",\"vendredi\",\"samedi\"]}"},
    {u"en-US", &Proxy::GetFirstDayOfWeek, u"", u"{\"value\":1}"},
    {u"de-DE", &Proxy::GetFirstDayOfWeek, u"{", u"{\"value\":2}"},
    {u"fr-FR", &Proxy::GetFirstDayOfWeek, u"null", u"{\"value\":2}"},
    {u"fr-FR", &Proxy::GetLocaleName, u"[", u"{\"value\":\"fr-FR\"}"},
};

// Rules the rows fix: months count from 0, so January is 0 and December 11. A text with only a
// date gets midnight, one with only a time gets 1 January 1970. Two-digit years land near today,
// 24 in 2024 and 99 in 1999. The instant 253402318800000 is midnight in New York on 1 January
// 10000, the first moment past the last year; FormatDate refuses it with code 1 and
// IsDaylightSaving with code 0, under the same message.
TEST_F(LocaleTest, DateOperationsInSeveralCultures) {
    // More rules of the rows: a parsed text may hold U+00A0 or a plain space where the pattern has
    // U+202F, but a space may be neither added at the end nor left out. Month names come as
    // thirteen entries, the last one empty, and day names start with Sunday even where the week
    // starts on Monday. The first day of the week is numbered from Sunday as 1. It and the locale
    // name are answered even when the argument is broken JSON such as a lone brace.
    for (const OperationCase& c : kDates) ExpectReply(c);
}

// A text longer than any culture's date fails at once; one just within the bound is parsed.
TEST_F(LocaleTest, ParseDateRefusesTextsLongerThanAnyDate) {
    Proxy::SetCulture(u"en-US");
    // The message tells which check refused the text. At 256 characters the text still reaches the
    // pattern and fails there; at 257 the length alone decides, as it does for 1048576 characters.
    // Both carry code 2.
    const std::pair<std::size_t, std::u16string_view> cases[] = {
        {256, u"{\"code\":2,\"message\":\"the text does not match the date pattern\"}"},
        {257, u"{\"code\":2,\"message\":\"the text is longer than any date text\"}"},
        {1 << 20, u"{\"code\":2,\"message\":\"the text is longer than any date text\"}"},
    };
    for (const auto& [length, reply] : cases) {
        // The parentheses matter: with braces the string would hold two characters, the length
        // turned into one and the digit 1. Digits need no JSON escape, so the decoded text is
        // exactly as long as the number in the row.
        const std::u16string options =
            u"{\"dateString\":\"" + std::u16string(length, u'1') + u"\",\"options\":{\"selector\":\"date\"}}";
        // A failure prints the length only, as the request itself can run to a million characters.
        EXPECT_EQ(Utf8(Proxy::ParseDate(options)), Utf8(reply)) << length;
    }
}

TEST(LocaleService, BraceInADatePatternIsNoFormatItem) {
    const auto culture = platform::locale::Culture::Find(u"en-US");
    const platform::locale::LocalDateTime epoch{0};
    EXPECT_EQ(culture->Format(u"{0:yyyy}", epoch), u"1969");
    // Four ways to be refused: an opening brace within the pattern, text after the brace that
    // closes the item, an index with no argument behind it, and a format with no item at all. A
    // pattern holding a brace therefore cannot be passed to Format this way.
    for (const std::u16string_view bad : {u"{0:yy{yy}", u"{0:yy}yy}", u"{1:yy}", u"yy"})
        EXPECT_THROW(culture->Format(bad, epoch), platform::locale::FormatError) << Utf8(bad);
    // A number goes through the same Format call, and a specifier it does not know ends in the
    // same exception type as a bad date format.
    EXPECT_THROW(culture->Format(u"{0:x}", 1.0), platform::locale::FormatError);
}

}  // namespace
}  // namespace zentro::testing

/*
 * Checks the cutting of text between two markers in two ways: a table of direct calls to
 * GetBetween, and a set of whole replies parsed again under each collation locale that ICU offers.
 * The locale test takes the en_US results as its reference, so it shows that the locales agree,
 * while the table says what a correct cut is. The default ICU locale belongs to the whole process,
 * so that test saves it first and puts it back at the end.
 */
#include "finder/get_between.h"

#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <optional>
#include <vector>

#include "finder/replies.h"

namespace {

using zentro::finder::GetBetween;

struct Case {
    std::u16string text, start, end, expected;
};
// Each UTF-16 unit is cut to one char, which is enough for the ASCII texts of the table.
void PrintTo(const Case& c, std::ostream* os) {
    for (const char16_t ch : c.text + u"|" + c.start + u"|" + c.end) *os << static_cast<char>(ch);
}

class GetBetweenCase : public ::testing::TestWithParam<Case> {};

TEST_P(GetBetweenCase, CutsTheTextBetweenTheMarkers) {
    const Case& c = GetParam();
    EXPECT_EQ(GetBetween(c.text, c.start, c.end), c.expected);
}

// In aYbXcYdXeY the Y at index 1 stands before the first X at 3 and must not count: the cut runs
// from 4 up to the Y at 5 and gives c.
INSTANTIATE_TEST_SUITE_P(Finder, GetBetweenCase,
                         ::testing::Values(Case{u"abcXdefYg", u"X", u"Y", u"def"},
                                           Case{u"abc", u"X", u"Y", u""},          // no start marker
                                           Case{u"aXbc", u"X", u"Y", u""},         // no end after it
                                           Case{u"aYbXcYdXeY", u"X", u"Y", u"c"},  // first occurrences
                                           Case{u"aXY", u"X", u"Y", u""},          // end right behind start
                                           Case{u"abYc", u"", u"Y", u"ab"},        // empty start: from 0
                                           Case{u"aXbc", u"X", u"", u""},          // empty end: at once
                                           Case{u"a x b", u"x", u"B", u""},        // case-sensitive
                                           Case{u" Name  UPnP", u"", u"UPnP", u" Name  "}));

}  // namespace

namespace {

using zentro::finder::FoundController;
using zentro::finder::ParseBroadcastReply;
using zentro::finder::ParseSsdpReply;

// Replies whose markers sit next to blanks and punctuation, which some cultures' collation
// would ignore.
std::vector<std::optional<FoundController>> ParseReplyTable() {
    const std::u16string ssdp =
        u"HTTP/1.1 200 OK\r\nSERVER: Varuno Zentro Hall 2 UPnP/1.0\r\n"
        u"LOCATION: http://10.0.0.7:80/upnp.xml\r\nST: upnp:rootdevice\r\n\r\n";
    // The results stay optional, so a reply that one locale accepts and another rejects shows up
    // as a difference too.
    return {
        ParseSsdpReply(ssdp),
        ParseSsdpReply(u"Varuno Zentro, A-B UPnP\r\nLOCATION:http://10.0.0.8/upnp.xml\r\n"),
        ParseSsdpReply(u"Varuno ZentroUPnP LOCATION: http ://10.0.0.9/upnp.xml\r\n"),
        ParseBroadcastReply(u"VexNODE: Kitchen 10.0.0.5:8081 v2", u"10.0.0.5"),
        ParseBroadcastReply(u"VexNODE: Hall 10.0.0.5\r\n", u"10.0.0.5"),
        ParseBroadcastReply(u"VexNODE:Hall 10.0.0.50 x", u"10.0.0.5"),
        ParseBroadcastReply(u"VexNODE: A.B 10005 10.0.0.5 ", u"10.0.0.5"),
    };
}

TEST(GetBetween, MarkersMatchAlikeInEveryCollationLocale) {
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const auto expected = ParseReplyTable();
    int32_t count = 0;
    const icu::Locale* locales = icu::Collator::getAvailableLocales(count);
    // A nearly empty list would let the loop pass without comparing much.
    ASSERT_GT(count, 100);
    for (int32_t i = 0; i < count; ++i) {
        // ICU calls return at once when the status handed in already holds a failure, so one
        // failed call would otherwise leave the locale unchanged for the rest of the loop.
        status = U_ZERO_ERROR;
        icu::Locale::setDefault(locales[i], status);
        EXPECT_EQ(ParseReplyTable(), expected) << locales[i].getName();
    }
    status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved, status);
}

}  // namespace

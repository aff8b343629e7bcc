#include "finder/get_between.h"

#include <gtest/gtest.h>

namespace {

using zentro::finder::GetBetween;

struct Case {
    std::u16string text, start, end, expected;
};
void PrintTo(const Case& c, std::ostream* os) {
    for (const char16_t ch : c.text + u"|" + c.start + u"|" + c.end) *os << static_cast<char>(ch);
}

class GetBetweenCase : public ::testing::TestWithParam<Case> {};

TEST_P(GetBetweenCase, CutsTheTextBetweenTheMarkers) {
    const Case& c = GetParam();
    EXPECT_EQ(GetBetween(c.text, c.start, c.end), c.expected);
}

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

/*
 * Exercises the text layer from raw bytes to buffered output. The direct UTF-8 calls keep a
 * leading mark as U+FEFF, while ReadAllText uses the mark to choose the encoding and then drops
 * it. Malformed input becomes U+FFFD in either path instead of failing. The search tests pin down
 * positions and the empty-text rules, and the writer test records each call of its sink to show
 * when bytes leave the buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/culture_search.h"
#include "platform/text/encoding.h"
#include "platform/text/stream_writer.h"

namespace {

using namespace zentro::platform;

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Text, Utf8DecodesEveryByteAndReplacesInvalidOnes) {
    // The explicit length keeps the two trailing NULs; built from the bare literal, the string
    // would end at "ab".
    const std::string zeros("ab\0\0", 4);
    EXPECT_EQ(DecodeUtf8(zeros), std::u16string(u"ab\0\0", 4));
    // The literal is split because a hex escape would swallow the following b as another digit. FF
    // never occurs in UTF-8, and C3 opens a two-byte sequence that the end of input cuts short;
    // each yields one U+FFFD.
    EXPECT_EQ(DecodeUtf8(std::string_view("a\xFF"
                                          "b\xC3")),
              u"a\uFFFDb\uFFFD");
    EXPECT_EQ(DecodeUtf8(std::string_view("\xEF\xBB\xBFx")), u"\uFEFFx");  // no special mark
    EXPECT_EQ(DecodeUtf8(std::string_view("\xF0\x9F\x98\x80")), u"\U0001F600");
    EXPECT_EQ(EncodeUtf8(u"h\u00E9"), "h\xC3\xA9");
    // A lone surrogate has no UTF-8 form, so the encoder writes EF BF BD, which is U+FFFD.
    EXPECT_EQ(EncodeUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

struct MarkCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class ReaderMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ReaderMark, SelectsTheEncodingAndDropsTheMark) {
    EXPECT_EQ(ReadAllText(Bytes(GetParam().bytes)), GetParam().text);
}

// The UTF-16 little-endian mark FF FE is also the start of the UTF-32 one, FF FE 00 00, so the
// longer mark has to win. Otherwise Utf32Le would read as NUL, A, NUL. In Utf16OddByte the
// unpaired last byte turns into a single U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Text, ReaderMark,
    ::testing::Values(MarkCase{"None", "A\xC3\xA9", u"A\u00E9"},
                      MarkCase{"Utf8",
                               "\xEF\xBB\xBF"
                               "A",
                               u"A"},
                      MarkCase{"Utf16Le",
                               std::string("\xFF\xFE"
                                           "A\0\xE9\0",
                                           6),
                               u"A\u00E9"},
                      MarkCase{"Utf16Be", std::string("\xFE\xFF\0A\0\xE9", 6), u"A\u00E9"},
                      MarkCase{"Utf32Le",
                               std::string("\xFF\xFE\0\0"
                                           "A\0\0\0",
                                           8),
                               u"A"},
                      MarkCase{"Utf32Be", std::string("\0\0\xFE\xFF\0\0\0A", 8), u"A"},
                      MarkCase{"Utf16OddByte",
                               std::string("\xFF\xFE"
                                           "A\0B",
                                           5),
                               u"A\uFFFD"},
                      MarkCase{"InvalidUtf8", "A\x80", u"A\uFFFD"}, MarkCase{"Empty", "", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Text, CultureSearchIsCaseSensitiveWithOurEmptyRules) {
    EXPECT_EQ(CultureIndexOf(u"xLOCATION:y", u"LOCATION:"), 1u);
    EXPECT_EQ(CultureIndexOf(u"xLocation:y", u"LOCATION:"), kNotFound);
    EXPECT_EQ(CultureIndexOf(u"abc", u""), 0u);
    EXPECT_EQ(CultureIndexOf(u"", u""), 0u);
    EXPECT_EQ(CultureIndexOf(u"", u"a"), kNotFound);
    EXPECT_EQ(CultureIndexOf(u"a b\r\nc", u"\r\n"), 3u);
    // Zero bytes of the receive buffer are ignorable to a linguistic comparison.
    EXPECT_EQ(CultureIndexOf(std::u16string(u"Var\0uno", 7), u"Varuno"), 0u);
}

TEST(Text, WriterHandsOnOneLineInOneWriteAtFlush) {
    std::vector<std::string> writes;
    StreamWriter writer(
        [&](std::span<const std::uint8_t> bytes) { writes.emplace_back(bytes.begin(), bytes.end()); });
    writer.WriteLine(u"Anyone out there?");
    EXPECT_TRUE(writes.empty());
    writer.Flush();
    // With nothing left in the buffer, a second flush must not call the sink, not even with an
    // empty span.
    writer.Flush();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "Anyone out there?\r\n");
}

}  // namespace

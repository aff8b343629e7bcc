// The request reader's rules and the reply writer's exact text.
#include "globalization/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "locale_fixture.h"

namespace zentro::testing {
namespace {

using globalization::DateFormat;
using globalization::DatePattern;
using globalization::ErrorCode;
using globalization::FromJson;
using globalization::GlobalizationError;
using globalization::GlobalizationOptions;
using globalization::NumberPattern;
using globalization::Options;
using globalization::ToJson;
using globalization::ToJsonProperty;

// Pins down both directions of the JSON layer: how a request text becomes GlobalizationOptions,
// and the exact text written for replies. Read is the entry to the reader for all reader tests; it
// gives an empty optional for a JSON null, an object with defaults for absent members, and throws
// JsonReadError for what it refuses. On the writing side ToJson takes whole contracts and lists,
// while ToJsonProperty wraps one value in an object with a single member and escapes a lone string
// more sparingly.
std::optional<GlobalizationOptions> Read(std::u16string_view text) {
    return FromJson<GlobalizationOptions>(text);
}

// Besides broken syntax, this covers well-formed JSON of the wrong shape. A declared member may
// appear only once, even if its first value is null or both values are equal, and the same holds
// inside options. Dates and numbers accept neither null nor an empty string. A date must be a
// whole number that fits 64 signed bits: 9223372036854775808 is one too many.
TEST(JsonReader, RejectsWhatIsNoSingleRequestObject) {
    for (const std::u16string_view text : {u"",
                                           u"   ",
                                           u"\uFEFF{}",
                                           u"[]",
                                           u"\"x\"",
                                           u"\"\"",
                                           u"12",
                                           u"true",
                                           u"{} x",
                                           u"{}{}",
                                           u"{\"a\":}",
                                           u"{\"date\":1,\"date\":2}",
                                           u"{\"dateString\":null,\"dateString\":\"x\"}",
                                           u"{\"options\":{},\"options\":{}}",
                                           u"{\"options\":{\"type\":\"a\",\"type\":\"a\"}}",
                                           u"{\"date\":null}",
                                           u"{\"number\":null}",
                                           u"{\"date\":1.5}",
                                           u"{\"date\":\"\"}",
                                           u"{\"date\":\"-\"}",
                                           u"{\"date\":\"1-\"}",
                                           u"{\"date\":true}",
                                           u"{\"date\":9223372036854775808}",
                                           u"{\"date\":\"1e19\"}",
                                           u"{\"number\":\"1,5\"}",
                                           u"{\"number\":\"true\"}",
                                           u"{\"number\":\"\"}",
                                           u"{\"number\":[]}",
                                           u"{\"numberString\":{\"a\":1}}",
                                           u"{\"numberString\":[1]}",
                                           u"{\"options\":\"x\"}",
                                           u"{\"options\":1}",
                                           u"{\"options\":[]}",
                                           u"{\"number\":01}",
                                           u"{\"number\":1.}",
                                           u"{\"number\":-}",
                                           u"{\"number\":1e}",
                                           u"{\"number\":1 2}",
                                           u"{\"numberString\":+1}",
                                           u"{\"numberString\":1.5.3}",
                                           u"{\"numberString\":\"\\ud80\"}",
                                           u"{\"date\":1e400}"}) {
        // EXPECT rather than ASSERT, so one text that is wrongly accepted does not hide the ones
        // after it.
        EXPECT_THROW(Read(text), globalization::JsonReadError) << Utf8(text);
    }
}

TEST(JsonReader, ReadsMembersByTheirKind) {
    // A null request is valid and differs from {}: it yields no object at all, where {} yields one
    // with defaults. Whitespace on either side changes nothing.
    EXPECT_FALSE(Read(u"null").has_value());
    EXPECT_FALSE(Read(u" \t\r\nnull\n").has_value());

    // The defaults here are the values expected for absent members, so a row names only what its
    // text sets.
    struct Case {
        std::u16string_view text;
        std::int64_t date = 0;
        double number = 0;
        // Holds the value as written, not as computed: the number 12.50 must keep its last zero,
        // and true becomes the text "true".
        std::optional<std::u16string> numberString = std::nullopt;
        std::optional<std::u16string> type = std::nullopt;
        // Separates missing options from empty ones: {} counts as present, while null and the
        // empty string count as absent.
        bool hasOptions = false;
    };
    // Names are matched with case and only at their own level, so "Date", a "type" outside options
    // and a "date" nested in an unknown member are all skipped. For a date the value decides, not
    // the notation: 1.5e3 is 1500 and -12.000 is -12, though 1.5 is refused above. Dates of
    // eighteen digits must come out exact, which a double could not do: it would turn
    // 999999999999999999 into 1000000000000000000.
    const Case cases[] = {
        {u"{}"},
        {u"{\"Date\":5,\"type\":\"percent\",\"x\":{\"a\":[1,{\"date\":2}]}}"},
        {u"{\"date\":\"1719835200000\"}", 1719835200000},
        {u"{\"date\":1.5e3}", 1500},
        {u"{\"date\":\" -12.000 \"}", -12},
        {u"{\"date\":-9223372036854775808}", std::numeric_limits<std::int64_t>::min()},
        {u"{\"date\":\" +999999999999999999\"}", 999999999999999999},
        {u"{\"date\":\"-1000000000000000000\"}", -1000000000000000000},
        {u"{\"number\":\" 2.5 \"}", 0, 2.5},
        {u"{\"number\":-1e2}", 0, -100},
        {u"{\"numberString\":12.50}", 0, 0, u"12.50"},
        {u"{\"numberString\":-0}", 0, 0, u"-0"},
        {u"{\"numberString\":true}", 0, 0, u"true"},
        {u"{\"numberString\":\"a\\u0041\\\"\"}", 0, 0, u"aA\""},
        {u"{\"numberString\":null}"},
        {u"{\"options\":null}"},
        {u"{\"options\":\"\"}"},
        {u"{\"options\":{}}", 0, 0, std::nullopt, std::nullopt, true},
        {u"{\"options\":{\"y\":[1],\"type\":\"c\",\"Type\":\"d\"},\"currencyCode\":\"EUR\"}", 0, 0,
         std::nullopt, u"c", true},
        {u"{\"options\":{\"type\":5},\"number\":3,\"date\":4}", 4, 3, std::nullopt, u"5", true},
        // Beyond a double's range: kept as written for text, infinity or zero for numbers.
        {u"{\"numberString\":1e400}", 0, 0, u"1e400"},
        {u"{\"numberString\":-123456789012345678901234567890e-999999}", 0, 0,
         u"-123456789012345678901234567890e-999999"},
        {u"{\"date\":0e400,\"number\":-1E400}", 0, -std::numeric_limits<double>::infinity()},
        {u"{\"number\":1e-400,\"options\":{\"type\":1e400}}", 0, 0, std::nullopt, u"1e400", true},
        // Lone surrogates, as a host's JSON.stringify escapes them, read as U+FFFD.
        {u"{\"numberString\":\"\\ud800\"}", 0, 0, u"\uFFFD"},
        {u"{\"numberString\":\"\\udc00\\ud800x\\ud800\\u0041\"}", 0, 0, u"\uFFFD\uFFFDx\uFFFDA"},
        {u"{\"numberString\":\"\\ud83d\\ude00\\\\ud800\"}", 0, 0, u"\U0001F600\\ud800"},
        {u"{\"x\\ud800\":1,\"numberString\":\"\\uDBFF\\uDFFF\"}", 0, 0, u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        const std::optional<GlobalizationOptions> read = Read(c.text);
        // ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->date, c.date);
        EXPECT_EQ(read->number, c.number);
        EXPECT_EQ(read->numberString, c.numberString);
        EXPECT_EQ(read->options.has_value(), c.hasOptions);
        // The type is compared only where options were read; a wrong presence has already failed
        // on the line before.
        if (read->options) {
            EXPECT_EQ(read->options->type, c.type);
        }
    }
    // JSON has no literal for infinity, so it is spelled as a quoted INF, with a minus sign for
    // the negative one.
    EXPECT_EQ(Read(u"{\"number\":\"INF\"}")->number, std::numeric_limits<double>::infinity());
    EXPECT_EQ(Read(u"{\"number\":\"-INF\"}")->number, -std::numeric_limits<double>::infinity());
}

TEST(JsonReader, SkipsDeepUndeclaredMembersWithinALimit) {
    // Puts the nesting in an undeclared member ahead of a declared one: nested(2) is
    // {"x":[[]],"date":7}. Reading 7 afterwards shows that the skip ended at the right bracket.
    const auto nested = [](int depth) {
        return u"{\"x\":" + std::u16string(depth, u'[') + std::u16string(depth, u']') + u",\"date\":7}";
    };
    EXPECT_EQ(Read(nested(200))->date, 7);
    // The limit lies somewhere between the two depths. Beyond it the reader has to stop with its
    // own exception, so that a deeply nested request is answered as a read error.
    EXPECT_THROW(Read(nested(100000)), globalization::JsonReadError);
}

// Members are written in alphabetical order, whatever the order of the constructor's arguments.
// Replies are compared as text, so a member written elsewhere breaks these expectations.
TEST(JsonWriter, WritesContractsInMemberOrder) {
    EXPECT_EQ(ToJson(std::nullopt), u"null");
    // The values go in from year down to millisecond and come out from day to year; month 0 is
    // January.
    EXPECT_EQ(
        ToJson(DateFormat{2024, 0, 15, 13, 5, 9, 7}),
        u"{\"day\":15,\"hour\":13,\"millisecond\":7,\"minute\":5,\"month\":0,\"second\":9,\"year\":2024}");
    EXPECT_EQ(ToJson(DatePattern{u"M/d/yy", u"Eastern Standard Time", -18000, 0}),
              u"{\"dst_offset\":0,\"pattern\":\"M\\/d\\/yy\",\"timezone\":\"Eastern Standard Time\","
              u"\"utc_offset\":-18000}");
    // Empty strings and zeros are still written, no member is dropped. 19800 seconds is an offset
    // of five and a half hours.
    EXPECT_EQ(ToJson(DatePattern{u"", u"", 19800, 0}),
              u"{\"dst_offset\":0,\"pattern\":\"\",\"timezone\":\"\",\"utc_offset\":19800}");
    EXPECT_EQ(ToJson(NumberPattern(u"p", u"$", 0, u"2", u"-", 0, u".", u",")),
              u"{\"decimal\":\".\",\"fraction\":0,\"grouping\":\",\",\"negative\":\"-\",\"pattern\":\"p\","
              u"\"positive\":\"2\",\"rounding\":0,\"symbol\":\"$\"}");
    // The code is written as a number, 3 for PatternError and 2 for ParsingError, and the message
    // is present even when empty.
    EXPECT_EQ(ToJson(GlobalizationError(ErrorCode::PatternError, u"")), u"{\"code\":3,\"message\":\"\"}");
    EXPECT_EQ(ToJson(GlobalizationError(ErrorCode::ParsingError, u"a\"b")),
              u"{\"code\":2,\"message\":\"a\\\"b\"}");
}

TEST(JsonWriter, EscapesStringsByItsTable) {
    // One string with a sample of each group: short escapes, other control characters, line
    // separators, a character outside the 16-bit range, two noncharacters and a plain accented
    // letter. No \x escape here is followed by a hex digit, since it would swallow that digit.
    const std::u16string tricky =
        u"\"\\/\b\t\n\f\r\x01\x0b\x1f\u0085\u2028\u2029\U0001F600\uFFFE\uFFFF\u00e9";
    // In a list the slash, U+0085, the line separators and the noncharacters are all escaped, in
    // lower-case hex, and U+1F600 becomes its two surrogates d83d and de00. The accented letter
    // stays as it is.
    EXPECT_EQ(ToJson(std::vector<std::u16string>{tricky, u""}),
              u"[\"\\\"\\\\\\/\\b\\t\\n\\f\\r\\u0001\\u000b\\u001f\\u0085\\u2028\\u2029\\ud83d\\ude00\\ufffe"
              u"\\uffff\u00e9\",\"\"]");
    EXPECT_EQ(ToJson(std::vector<std::u16string>{}), u"[]");
    // One-member replies escape only what a JSON string cannot hold.
    EXPECT_EQ(
        ToJsonProperty(tricky, u"value", std::nullopt),
        u"{\"value\":\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u000b\\u001f\u0085\u2028\u2029\U0001F600\uFFFE\uFFFF"
        u"\u00e9\"}");
    EXPECT_EQ(ToJsonProperty(true, u"dst", std::nullopt), u"{\"dst\":true}");
    EXPECT_EQ(ToJsonProperty(false, u"dst", std::nullopt), u"{\"dst\":false}");
    EXPECT_EQ(ToJsonProperty(std::int32_t{7}, u"value", std::nullopt), u"{\"value\":7}");
    // The double comes with its text as third argument and stands unquoted in the reply.
    EXPECT_EQ(ToJsonProperty(1234.5, u"value", u"1234.5"), u"{\"value\":1234.5}");
    // A list keeps the fuller escaping even as a single member, so a/b gets its backslash here
    // though a lone string would not. The third argument has no effect on a list.
    EXPECT_EQ(ToJsonProperty(std::vector<std::u16string>{u"a/b", u""}, u"value", u"ignored"),
              u"{\"value\":[\"a\\/b\",\"\"]}");
}

}  // namespace
}  // namespace zentro::testing

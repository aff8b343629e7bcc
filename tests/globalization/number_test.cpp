// ParseNumber, FormatNumber and GetNumberPattern in several cultures.
#include "locale_fixture.h"

namespace zentro::testing {
namespace {

constexpr std::u16string_view kBadNumber =
    u"{\"code\":2,\"message\":\"the text is not a number in the culture ";

// Parse flags per kind: exponent only for percent, parentheses and currency symbol for
// percent and currency; percent not divided by 100; values written back with a point.
const OperationCase kParse[] = {
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\" -1,234.5 \"}", u"{\"value\":-1234.5}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"5-\"}", u"{\"value\":-5}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":12.50}", u"{\"value\":12.5}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"1e3\"}", u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"(5)\"}", u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"$5\"}", u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"   \"}", u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"NaN\"}", u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"1.2.3\"}", u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"\",\"options\":{\"type\":\"currency\"}}",
     u"{\"code\":0,\"message\":\"NumberString is empty\"}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"($1,234.50)\",\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":-1234.5}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"1e3\",\"options\":{\"type\":\"currency\"}}",
     u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"1e3\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":1000}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"50%\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":50}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"%\",\"options\":{\"type\":\"percent\"}}", u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"1e400\",\"options\":{\"type\":\"percent\"}}",
     u"en-US"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"1e-400\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":0}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"1e15\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":1E+15}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"0.00001\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":0.00001}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"0.0000012\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":1.2E-06}"},
    {u"en-US", &Proxy::ParseNumber,
     u"{\"numberString\":\"-123456789012345.5\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":-123456789012345.5}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"-1.5e-7\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":-1.5E-07}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"1.25e100\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":1.25E+100}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":\"$5\",\"options\":{\"type\":\"Currency\"}}",
     u"en-US"},
    {u"de-DE", &Proxy::ParseNumber, u"{\"numberString\":\"1.234,5\"}", u"{\"value\":1234.5}"},
    {u"de-DE", &Proxy::ParseNumber, u"{\"numberString\":\"-1.234,50 €\",\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":-1234.5}"},
    {u"de-DE", &Proxy::ParseNumber, u"{\"numberString\":\"50 %\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":50}"},
    {u"fr-FR", &Proxy::ParseNumber, u"{\"numberString\":\"1 234,5\"}", u"{\"value\":1234.5}"},
    {u"fr-FR", &Proxy::ParseNumber, u"{\"numberString\":\"1\u00a0234,5\"}", u"{\"value\":1234.5}"},
    {u"fr-FR", &Proxy::ParseNumber, u"{\"numberString\":\"1\u202f234,5\"}", u"{\"value\":1234.5}"},
    // The working culture's own percent symbol is no user percent symbol, and no flag allows it.
    {u"ar-SA", &Proxy::ParseNumber, u"{\"numberString\":\"٥٠٪؜\",\"options\":{\"type\":\"percent\"}}",
     u"ar-SA"},
    {u"ar-SA", &Proxy::ParseNumber, u"{\"numberString\":\"٥٠\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":50}"},
};

const OperationCase kFormat[] = {
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":1234.5,\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":\"$1,234.50\"}"},
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":-1234.5,\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":\"-$1,234.50\"}"},
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":1234.5}", u"{\"value\":\"1234.50\"}"},
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":0.125}", u"{\"value\":\"0.13\"}"},
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":-0.125}", u"{\"value\":\"-0.13\"}"},
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":0.5,\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":\"50%\"}"},
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":12,\"options\":{\"type\":\"Percent\"}}",
     u"{\"value\":\"12.00\"}"},
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":12,\"type\":\"percent\"}", u"{\"value\":\"12.00\"}"},
    {u"de-DE", &Proxy::FormatNumber, u"{\"number\":1234.5,\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":\"1.234,50\u00a0€\"}"},
    {u"de-DE", &Proxy::FormatNumber, u"{\"number\":0.5,\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":\"50\u00a0%\"}"},
    {u"de-DE", &Proxy::FormatNumber, u"{\"number\":\"1234.5\",\"currencyCode\":\"USD\"}",
     u"{\"value\":\"1234,50\"}"},
    {u"fr-FR", &Proxy::FormatNumber, u"{\"number\":1234.5,\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":\"1\u202f234,50\u00a0€\"}"},
};

const OperationCase kPattern[] = {
    {u"en-US", &Proxy::GetNumberPattern, u"{\"options\":{\"type\":\"currency\"}}",
     u"{\"decimal\":\".\",\"fraction\":0,\"grouping\":\",\",\"negative\":\"-\",\"pattern\":\"\",\"positive\":"
     u"\"0\","
     u"\"rounding\":0,\"symbol\":\"$\"}"},
    {u"en-US", &Proxy::GetNumberPattern, u"{\"options\":{\"type\":\"percent\"}}",
     u"{\"decimal\":\".\",\"fraction\":0,\"grouping\":\",\",\"negative\":\"-\",\"pattern\":\"\",\"positive\":"
     u"\"1\","
     u"\"rounding\":0,\"symbol\":\"%\"}"},
    {u"de-DE", &Proxy::GetNumberPattern, u"{\"options\":{\"type\":\"currency\"}}",
     u"{\"decimal\":\",\",\"fraction\":0,\"grouping\":\".\",\"negative\":\"-\",\"pattern\":\"\",\"positive\":"
     u"\"3\","
     u"\"rounding\":0,\"symbol\":\"€\"}"},
    {u"de-DE", &Proxy::GetNumberPattern, u"{\"options\":{\"type\":\"percent\"}}",
     u"{\"decimal\":\",\",\"fraction\":0,\"grouping\":\".\",\"negative\":\"-\",\"pattern\":\"\",\"positive\":"
     u"\"0\","
     u"\"rounding\":0,\"symbol\":\"%\"}"},
    {u"fr-FR", &Proxy::GetNumberPattern, u"{\"options\":{\"type\":\"\"}}",
     u"{\"decimal\":\",\",\"fraction\":0,\"grouping\":\"\u202f\",\"negative\":\"-\",\"pattern\":\"\","
     u"\"positive\":"
     u"\"\",\"rounding\":0,\"symbol\":\",\"}"},
};

// A culture name as the reply stands for the parse failure's error object.
void Check(const OperationCase& c) {
    if (c.reply.starts_with(u"{")) return ExpectReply(c);
    const std::u16string failure = std::u16string(kBadNumber) + std::u16string(c.reply) + u"\"}";
    ExpectReply({c.culture, c.operation, c.argument, failure});
}

TEST_F(LocaleTest, ParseNumberHonoursTheFlagsOfEachKind) {
    for (const OperationCase& c : kParse) Check(c);
}

TEST_F(LocaleTest, FormatNumberUsesTheWorkingCulture) {
    for (const OperationCase& c : kFormat) Check(c);
}

TEST_F(LocaleTest, GetNumberPatternGivesTheKindsSymbols) {
    for (const OperationCase& c : kPattern) Check(c);
}

TEST_F(LocaleTest, NumbersWithoutACultureUseTheUsersCulture) {
    EXPECT_EQ(Proxy::FormatNumber(u"{\"number\":1234.5,\"options\":{\"type\":\"currency\"}}"),
              u"{\"value\":\"$1,234.50\"}");
    EXPECT_EQ(Proxy::ParseNumber(u"{\"numberString\":\"1,234.5\"}"), u"{\"value\":1234.5}");
}

}  // namespace
}  // namespace zentro::testing

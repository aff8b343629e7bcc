// What FormatNumber prints, ParseNumber reads back to the value shown, in every culture ICU
// has; and the cases that once failed that.
#include <unicode/locid.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "locale_fixture.h"
#include "platform/locale/culture.h"

namespace zentro::testing {
namespace {

bool IsBidiMark(char16_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }
bool IsSpace(char16_t c) { return c == 0x20 || c == 0xA0 || c == 0x202F; }

std::u16string WithoutMarks(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text)
        if (!IsBidiMark(c)) out += c;
    return out;
}

// The JSON string token of a reply {"value":"..."}, quotes included.
std::u16string_view StringToken(std::u16string_view reply) {
    constexpr std::u16string_view kHead = u"{\"value\":\"";
    if (!reply.starts_with(kHead) || !reply.ends_with(u"\"}")) return {};
    return reply.substr(kHead.size() - 1, reply.size() - kHead.size());
}

// The text of a JSON string token without escapes other than the ones FormatNumber writes.
std::u16string Unquoted(std::u16string_view token) {
    return std::u16string(token.substr(1, token.size() - 2));
}

// The value of a reply {"value":NUMBER}; NaN when the reply is anything else.
double NumberOf(std::u16string_view reply) {
    constexpr std::u16string_view kHead = u"{\"value\":";
    if (!reply.starts_with(kHead) || reply.size() < kHead.size() + 2 || reply[kHead.size()] == u'"')
        return std::nan("");
    std::string text;
    for (const char16_t c : reply.substr(kHead.size(), reply.size() - kHead.size() - 1))
        text += static_cast<char>(c);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return *end == '\0' ? value : std::nan("");
}

double Rounded(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::strtod(text, nullptr);
}

struct Kind {
    std::u16string_view type;
    double scale;  // a percentage shows the value times 100
};
constexpr Kind kKinds[] = {{u"decimal", 1}, {u"currency", 1}, {u"percent", 100}};

// No value lies on a rounding tie at 0 to 3 decimals, and the first tells those apart.
constexpr double kValues[] = {1234.5678, -1234.5678, 0, 7, -7, 0.4321, -0.0438, 1234567890.1234};

// Where a symbol stands beside a positive amount, by its positive-pattern code.
struct Placement {
    bool before;
    bool spaced;
};
constexpr Placement kCurrencyPlacement[] = {{true, false}, {false, false}, {true, true}, {false, true}};
constexpr Placement kPercentPlacement[] = {{false, true}, {false, false}, {true, false}, {true, true}};

// Member `name` of a GetNumberPattern reply, a JSON string, its escapes resolved.
std::u16string Member(std::u16string_view reply, std::u16string_view name) {
    std::u16string key(1, u'"');
    key.append(name).append(u"\":\"");
    const std::size_t at = reply.find(key);
    if (at == std::u16string_view::npos) return {};
    std::u16string out;
    for (std::size_t i = at + key.size(); i < reply.size() && reply[i] != u'"'; ++i) {
        if (reply[i] != u'\\' || i + 1 == reply.size()) {
            out += reply[i];
        } else if (reply[++i] == u'u' && i + 4 < reply.size()) {
            const std::string hex(reply.begin() + i + 1, reply.begin() + i + 5);
            out += static_cast<char16_t>(std::strtoul(hex.c_str(), nullptr, 16));
            i += 4;
        } else {
            out += reply[i];
        }
    }
    return out;
}

// The symbol and positive code of the kind agree with what FormatNumber prints for 7.
bool SymbolAgrees(std::u16string_view printed, std::u16string_view pattern, const Placement (&codes)[4]) {
    const std::u16string text = WithoutMarks(printed);
    const std::u16string symbol = WithoutMarks(Member(pattern, u"symbol"));
    const std::u16string positive = Member(pattern, u"positive");
    if (symbol.empty() || positive.size() != 1 || positive[0] < u'0' || positive[0] > u'3') return false;
    const Placement p = codes[positive[0] - u'0'];
    if (text.size() <= symbol.size()) return false;
    if (p.before) return text.starts_with(symbol) && IsSpace(text[symbol.size()]) == p.spaced;
    return text.ends_with(symbol) && IsSpace(text[text.size() - symbol.size() - 1]) == p.spaced;
}

TEST_F(LocaleTest, EveryCultureReadsBackTheNumbersItPrints) {
    const std::u16string userPercent =
        WithoutMarks(platform::locale::Culture::Current()->NumberFormat().percentSymbol);
    std::vector<std::string> failures;
    int cultures = 0, checked = 0;
    const auto fail = [&](const std::string& what) {
        if (failures.size() < 12) failures.push_back(what);
    };
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const std::string tag = locales[i].toLanguageTag<std::string>(status);
        const std::u16string name(tag.begin(), tag.end());
        try {
            Proxy::SetCulture(name);
        } catch (const std::exception&) {
            continue;  // a name the culture lookup refuses; its own tests cover those
        }
        ++cultures;
        for (const Kind& kind : kKinds) {
            const std::u16string options = u",\"options\":{\"type\":\"" + std::u16string(kind.type) + u"\"}}";
            const std::u16string pattern = Proxy::GetNumberPattern(u"{" + options.substr(1));
            // A percent sign other than the user's is no sign the parse may take.
            const bool readable =
                kind.type != u"percent" || WithoutMarks(Member(pattern, u"symbol")) == userPercent;
            int decimals = kind.type == u"decimal" ? 2 : -1;
            for (const double value : kValues) {
                char number[64];
                std::snprintf(number, sizeof number, "%.17g", value);
                const std::u16string request =
                    u"{\"number\":" + std::u16string(number, number + std::strlen(number));
                const std::u16string printed = Proxy::FormatNumber(request + options);
                const std::u16string_view token = StringToken(printed);
                const std::u16string reply =
                    Proxy::ParseNumber(u"{\"numberString\":" + std::u16string(token) + options);
                const std::string where =
                    tag + " " + Utf8(kind.type) + " " + number + ": " + Utf8(printed) + " -> " + Utf8(reply);
                ++checked;
                if (token.empty()) {
                    fail(where);
                    continue;
                }
                if (value == 7 && kind.type != u"decimal" &&
                    !SymbolAgrees(Unquoted(token), pattern,
                                  kind.type == u"currency" ? kCurrencyPlacement : kPercentPlacement))
                    fail(where + " disagrees with " + Utf8(pattern));
                if (!readable) {
                    if (!reply.starts_with(u"{\"code\":2,")) fail(where + " should fail");
                    continue;
                }
                const double parsed = NumberOf(reply);
                const double shown = value * kind.scale;
                // The first value tells how many decimals the kind shows.
                for (int d = 0; decimals < 0 && d <= 3; ++d)
                    if (parsed == Rounded(shown, d)) decimals = d;
                if (decimals < 0 || parsed != Rounded(shown, decimals)) fail(where);
            }
        }
    }
    EXPECT_GT(cultures, 700);
    EXPECT_GT(checked, cultures * 20);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

const OperationCase kNamed[] = {
    // Percent texts are written, and read, with the percent separators, not the currency ones.
    {u"en-BE", &Proxy::FormatNumber, u"{\"number\":12.345,\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":\"1.235%\"}"},
    {u"en-BE", &Proxy::ParseNumber, u"{\"numberString\":\"1.235%\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":1235}"},
    // A culture without a region prints its likely region's currency; U+00A0 is white space.
    {u"de", &Proxy::FormatNumber, u"{\"number\":-1234.5,\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":\"-1.234,50\u00a0€\"}"},
    {u"de", &Proxy::GetNumberPattern, u"{\"options\":{\"type\":\"currency\"}}",
     u"{\"decimal\":\",\",\"fraction\":0,\"grouping\":\".\",\"negative\":\"-\",\"pattern\":\"\","
     u"\"positive\":\"3\",\"rounding\":0,\"symbol\":\"€\"}"},
    {u"de", &Proxy::ParseNumber,
     u"{\"numberString\":\"-1.234,50\u00a0€\",\"options\":{\"type\":\"currency\"}}", u"{\"value\":-1234.5}"},
    {u"de-DE", &Proxy::ParseNumber,
     u"{\"numberString\":\"\u202f1.234,50\u00a0€\u00a0\",\"options\":{\"type\":"
     u"\"currency\"}}",
     u"{\"value\":1234.5}"},
    // Beside a currency symbol the number separators serve too, unless the two kinds swap them.
    {u"fr-CH", &Proxy::ParseNumber,
     u"{\"numberString\":\"-1\u202f234,50\u00a0CHF\",\"options\":{\"type\":"
     u"\"currency\"}}",
     u"{\"value\":-1234.5}"},
    {u"de-AT", &Proxy::ParseNumber,
     u"{\"numberString\":\"€\u00a01\u00a0234,50\",\"options\":{\"type\":"
     u"\"currency\"}}",
     u"{\"value\":1234.5}"},
    {u"en-BE", &Proxy::ParseNumber, u"{\"numberString\":\"€1.234,50\",\"options\":{\"type\":\"currency\"}}",
     u"{\"code\":2,\"message\":\"the text is not a number in the culture en-BE\"}"},
    // The space that followed the percent sign stays after the minus sign.
    {u"eu", &Proxy::ParseNumber, u"{\"numberString\":\"\u2212%\u00a050\",\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":-50}"},
    // Bidi marks around signs and symbols are passed over.
    {u"ar-EG", &Proxy::FormatNumber, u"{\"number\":-1234.5,\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":\"\u061c-\u200f١٬٢٣٤٫٥٠\u00a0ج.م.\u200f\"}"},
    {u"ar-EG", &Proxy::ParseNumber,
     u"{\"numberString\":\"\u061c-\u200f١٬٢٣٤٫٥٠\u00a0ج.م.\u200f\",\"options\":{\"type\":\"currency\"}}",
     u"{\"value\":-1234.5}"},
    {u"he-IL", &Proxy::ParseNumber,
     u"{\"numberString\":\"\u200f-\u200e1,234.50\u00a0₪\",\"options\":{\"type\":"
     u"\"currency\"}}",
     u"{\"value\":-1234.5}"},
    // Digits outside the Basic Multilingual Plane, and ASCII digits beside them.
    {u"ccp", &Proxy::FormatNumber, u"{\"number\":-90.125}",
     u"{\"value\":\"-\U0001113F\U00011136.\U00011137\U00011139\"}"},
    {u"ccp", &Proxy::ParseNumber, u"{\"numberString\":\"-\U0001113F\U00011136.\U00011137\U00011139\"}",
     u"{\"value\":-90.13}"},
    {u"ccp", &Proxy::ParseNumber, u"{\"numberString\":\"1\U00011137\"}", u"{\"value\":11}"},
    {u"ccp", &Proxy::ParseNumber, u"{\"numberString\":\"\\ud804\"}",
     u"{\"code\":2,\"message\":\"the text is not a number in the culture ccp\"}"},
    // Out-of-range JSON tokens reach the parse as written.
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":1e400,\"options\":{\"type\":\"percent\"}}",
     u"{\"code\":2,\"message\":\"the text is not a number in the culture en-US\"}"},
    {u"en-US", &Proxy::ParseNumber, u"{\"numberString\":-1e-400,\"options\":{\"type\":\"percent\"}}",
     u"{\"value\":-0}"},
    {u"en-US", &Proxy::FormatNumber, u"{\"number\":1e-400}", u"{\"value\":\"0.00\"}"},
};

TEST_F(LocaleTest, NamedNumberCasesReadBack) {
    for (const OperationCase& c : kNamed) ExpectReply(c);
}

TEST_F(LocaleTest, OverlongNumberTextFailsAtOnce) {
    Proxy::SetCulture(u"en-US");
    const std::u16string longest = std::u16string(255, u'0') + u"1";
    EXPECT_EQ(Proxy::ParseNumber(u"{\"numberString\":\"" + longest + u"\"}"), u"{\"value\":1}");
    EXPECT_EQ(Proxy::ParseNumber(u"{\"numberString\":\"" + longest + u"0\"}"),
              u"{\"code\":2,\"message\":\"the text is longer than any number text\"}");
    EXPECT_EQ(Proxy::ParseNumber(u"{\"numberString\":\"" + std::u16string(1 << 20, u' ') + u"\"}"),
              u"{\"code\":2,\"message\":\"the text is longer than any number text\"}");
}

}  // namespace
}  // namespace zentro::testing

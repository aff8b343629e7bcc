// ParseNumber, FormatNumber and GetNumberPattern.
#include <string>

#include "globalization/globalization_proxy.h"
#include "globalization/json.h"
#include "globalization/operation.h"

namespace zentro::globalization {

namespace {

using platform::locale::NumberStyles;
using platform::locale::Separators;

enum class NumberKind { Decimal, Percent, Currency };

// The comparison is exact and case-sensitive. Missing options, a missing or empty type and an
// unknown word all mean Decimal, so a misspelt type is not reported.
NumberKind NumberKindOf(const GlobalizationOptions& request) {
    std::u16string_view type = u"decimal";
    if (request.options && request.options->type && !request.options->type->empty())
        type = *request.options->type;
    if (type == u"percent") return NumberKind::Percent;
    if (type == u"currency") return NumberKind::Currency;
    return NumberKind::Decimal;
}

constexpr NumberStyles kDecimalStyles = NumberStyles::AllowLeadingWhite | NumberStyles::AllowTrailingWhite |
                                        NumberStyles::AllowLeadingSign | NumberStyles::AllowTrailingSign |
                                        NumberStyles::AllowDecimalPoint | NumberStyles::AllowThousands;
constexpr NumberStyles kCurrencyStyles =
    kDecimalStyles | NumberStyles::AllowParentheses | NumberStyles::AllowCurrencySymbol;
// Builds on the currency styles, so parentheses and a currency symbol are accepted for percent
// too; the exponent is allowed for this kind alone.
constexpr NumberStyles kPercentStyles = kCurrencyStyles | NumberStyles::AllowExponent;

// Counted in UTF-16 units before any percent symbol is removed; a text of exactly 256 still
// passes.
constexpr std::size_t kLongestNumberText = 256;

std::u16string WithoutAll(std::u16string text, std::u16string_view symbol) {
    // An empty symbol would be found at every position and erase nothing, so the loop would never
    // end.
    if (symbol.empty()) return text;
    // The search resumes where the last match was removed and does not go back: taking "ab" out of
    // "aabb" leaves "ab".
    for (std::size_t at = text.find(symbol); at != std::u16string::npos; at = text.find(symbol, at))
        text.erase(at, symbol.size());
    return text;
}

Outcome ParseNumberBody(std::u16string_view optionsJson) {
    const std::optional<GlobalizationOptions> request = ReadOptions(optionsJson);
    const GlobalizationOptions& r = Require(request);
    // Raised as an InputFailure, so the reply carries UnknownError; later failures in this body
    // carry ParsingError.
    if (!r.numberString || r.numberString->empty()) RaiseInputFailure("NumberString is empty");
    // No culture writes a number this long; refusing it keeps every parse short.
    if (r.numberString->size() > kLongestNumberText)
        throw platform::locale::ParseError("the text is longer than any number text");
    std::u16string_view text = *r.numberString;
    // Owns the characters `text` points to in the percent case, so it has to live until the parse
    // is done.
    std::u16string withoutSymbol;
    NumberStyles styles = kDecimalStyles;
    Separators separators = Separators::Number;
    switch (NumberKindOf(r)) {
        case NumberKind::Percent:
            styles = kPercentStyles;
            separators = Separators::Percent;
            // The user's own percent symbol, whatever the working culture is.
            withoutSymbol =
                WithoutAll(std::u16string(text), Culture::Current()->NumberFormat().percentSymbol);
            text = withoutSymbol;
            break;
        case NumberKind::Currency:
            styles = kCurrencyStyles;
            separators = Separators::Currency;
            break;
        case NumberKind::Decimal:
            break;
    }
    // Holding the shared pointer keeps the culture alive for the reference below, even if
    // SetCulture replaces it during the call. Before the first SetCulture the current culture is
    // used.
    const std::shared_ptr<const Culture> working = WorkingCulture();
    const Culture& culture = working ? *working : *Culture::Current();
    const double value = culture.Parse(text, styles, separators);
    // The number goes into the reply unquoted, so its text comes from the en-US culture and not
    // from the one that parsed it. A decimal comma there would break the JSON.
    return ToJsonProperty(value, u"value", OutputCulture().GeneralText(value));
}

// An unreadable request is answered with UnknownError, while the JSON text null passes
// ReadOptions, fails in Require and is answered with FormattingError.
Outcome FormatNumberBody(std::u16string_view optionsJson) {
    const std::optional<GlobalizationOptions> request = ReadOptions(optionsJson);
    const GlobalizationOptions& r = Require(request);
    std::u16string_view format = u"{0:f}";
    switch (NumberKindOf(r)) {
        case NumberKind::Percent:
            format = u"{0:p}";
            break;
        case NumberKind::Currency:
            format = u"{0:c}";
            break;
        case NumberKind::Decimal:
            break;
    }
    const std::shared_ptr<const Culture> working = WorkingCulture();
    const Culture& culture = working ? *working : *Culture::Current();
    // No ready text is passed, so the reply is made from the formatted value itself.
    return ToJsonProperty(culture.Format(format, r.number), u"value", std::nullopt);
}

// Unlike parsing and formatting, this has no fallback to the current culture: until SetCulture has
// succeeded, the call is answered with PatternError. The request is read first, so an unreadable
// one gives UnknownError even then.
Outcome GetNumberPatternBody(std::u16string_view optionsJson) {
    const std::optional<GlobalizationOptions> request = ReadOptions(optionsJson);
    const std::shared_ptr<const Culture> working = WorkingCulture();
    // Refers into the culture that `working` holds, so `working` must stay in scope while it is
    // used.
    const platform::locale::NumberFormatInfo& n = Require(working).NumberFormat();
    switch (NumberKindOf(Require(request))) {
        // The positive pattern is a small index sent as a single character, so 2 becomes "2"; this
        // works only for values 0 to 9.
        case NumberKind::Currency:
            return NumberPattern(u"", n.currencySymbol, 0,
                                 std::u16string(1, u'0' + n.currencyPositivePattern), n.negativeSign, 0,
                                 n.currencyDecimalSeparator, n.currencyGroupSeparator);
        case NumberKind::Percent:
            return NumberPattern(u"", n.percentSymbol, 0, std::u16string(1, u'0' + n.percentPositivePattern),
                                 n.negativeSign, 0, n.percentDecimalSeparator, n.percentGroupSeparator);
        case NumberKind::Decimal:
            break;
    }
    // The decimal separator also fills the place where the other kinds pass their symbol, and the
    // pattern text is empty.
    return NumberPattern(u"", n.numberDecimalSeparator, 0, u"", n.negativeSign, 0, n.numberDecimalSeparator,
                         n.numberGroupSeparator);
}

}  // namespace

std::u16string GlobalizationProxy::ParseNumber(std::u16string_view optionsJson) {
    return RunOperation(&ParseNumberBody, optionsJson, ErrorCode::ParsingError);
}

std::u16string GlobalizationProxy::FormatNumber(std::u16string_view optionsJson) {
    return RunOperation(&FormatNumberBody, optionsJson, ErrorCode::FormattingError);
}

std::u16string GlobalizationProxy::GetNumberPattern(std::u16string_view optionsJson) {
    return RunOperation(&GetNumberPatternBody, optionsJson, ErrorCode::PatternError);
}

}  // namespace zentro::globalization

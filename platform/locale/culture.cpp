#include "platform/locale/culture.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucurr.h>
#include <unicode/ures.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/locale/culture_impl.h"
#include "platform/locale/icu_text.h"

namespace zentro::platform::locale {

namespace {

std::atomic<std::uint64_t> nextSerial{1};

void CheckIcu(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

// ICU parses the tag strictly, it is not the root, and ICU has data of its own for it.
bool HasOwnData(const icu::Locale& locale) {
    if (locale.isBogus() || !locale.getBaseName() || *locale.getLanguage() == '\0') return false;
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(nullptr, locale.getBaseName(), &status);
    if (bundle) ures_close(bundle);
    return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING && status != U_USING_FALLBACK_WARNING;
}

bool IsSpace(char16_t c) { return c == 0x20 || c == 0xA0 || c == 0x202F; }
bool IsBidiMark(char16_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }

// Where the symbol stands beside a positive amount, read from what ICU prints for one:
// 0 before, 1 after, 2 before with a space, 3 after with a space.
int SymbolPlacement(const icu::number::LocalizedNumberFormatter& formatter, const NumberFormatInfo& info) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString printed = formatter.formatDouble(1, status).toString(status);
    CheckIcu(status, "format");
    std::u16string text;
    for (const char16_t c : FromIcu(printed))
        if (!IsBidiMark(c)) text += c;
    // A digit's units, supplementary-plane digits included.
    const auto isDigit = [&](std::size_t at) {
        char32_t c = text[at];
        if (c >= u'0' && c <= u'9') return true;
        if (c >= 0xD800 && c < 0xDC00 && at + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
        else if (c >= 0xDC00 && c < 0xE000 && at > 0 && text[at - 1] >= 0xD800 && text[at - 1] < 0xDC00)
            c = 0x10000 + ((text[at - 1] - 0xD800) << 10) + (c - 0xDC00);
        for (const char32_t d : info.digits)
            if (c == d) return true;
        return false;
    };
    std::size_t first = 0;
    while (first < text.size() && !isDigit(first)) ++first;
    std::size_t last = text.size();
    while (last > first && !isDigit(last - 1)) --last;
    if (first > 0) return IsSpace(text[first - 1]) ? 2 : 0;
    return last < text.size() && IsSpace(text[last]) ? 3 : 1;
}

icu::number::LocalizedNumberFormatter StyleFormatter(icu::NumberFormat* made, UErrorCode status) {
    const std::unique_ptr<icu::NumberFormat> owned(made);
    CheckIcu(status, "number format");
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(owned.get());
    if (!decimal) throw std::runtime_error("number format is not decimal");
    decimal->setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
    const icu::number::LocalizedNumberFormatter* formatter = decimal->toNumberFormatter(status);
    CheckIcu(status, "number formatter");
    return *formatter;
}

// ICU compiles a number formatter on one of its first uses, guarded by atomics of its own
// that the thread sanitizer cannot see; using each formatter here, before the culture is
// shared, settles that once in one thread.
void Settle(const icu::number::LocalizedNumberFormatter& formatter) {
    for (int use = 0; use < 4; ++use) {
        UErrorCode status = U_ZERO_ERROR;
        formatter.formatDouble(1, status);
    }
}

// A culture without a region has no currency of its own in ICU ("XXX"); it takes the one
// of its likely region, as "de" takes de-DE's euro.
icu::Locale NumberLocale(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    char given[8];
    if (*locale.getCountry() != '\0' || locale.getKeywordValue("currency", given, sizeof given, status) > 0)
        return locale;
    icu::Locale likely(locale);
    likely.addLikelySubtags(status);
    UChar code[4];
    const int32_t length = ucurr_forLocale(likely.getName(), code, 4, &status);
    if (U_FAILURE(status) || length != 3) return locale;
    char ascii[4] = {};
    u_UCharsToChars(code, ascii, 3);
    icu::Locale withCurrency(locale);
    withCurrency.setKeywordValue("currency", ascii, status);
    return U_SUCCESS(status) ? withCurrency : locale;
}

void ReadNumberData(Culture::Impl& c) {
    const icu::Locale locale = NumberLocale(c.locale);
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(locale, status);
    CheckIcu(status, "number symbols");
    using S = icu::DecimalFormatSymbols;
    const auto get = [&](S::ENumberFormatSymbol s) { return FromIcu(symbols.getSymbol(s)); };
    NumberFormatInfo& n = c.number;
    n.numberDecimalSeparator = get(S::kDecimalSeparatorSymbol);
    n.numberGroupSeparator = get(S::kGroupingSeparatorSymbol);
    n.currencyDecimalSeparator = get(S::kMonetarySeparatorSymbol);
    n.currencyGroupSeparator = get(S::kMonetaryGroupingSeparatorSymbol);
    n.percentDecimalSeparator = n.numberDecimalSeparator;
    n.percentGroupSeparator = n.numberGroupSeparator;
    n.currencySymbol = get(S::kCurrencySymbol);
    n.percentSymbol = get(S::kPercentSymbol);
    n.negativeSign = get(S::kMinusSignSymbol);
    n.positiveSign = get(S::kPlusSignSymbol);
    static constexpr S::ENumberFormatSymbol kDigits[] = {
        S::kZeroDigitSymbol,  S::kOneDigitSymbol,  S::kTwoDigitSymbol, S::kThreeDigitSymbol,
        S::kFourDigitSymbol,  S::kFiveDigitSymbol, S::kSixDigitSymbol, S::kSevenDigitSymbol,
        S::kEightDigitSymbol, S::kNineDigitSymbol};
    for (int d = 0; d < 10; ++d) {
        const icu::UnicodeString digit = symbols.getSymbol(kDigits[d]);
        n.digits[d] = digit.countChar32() == 1 ? static_cast<char32_t>(digit.char32At(0)) : U'0' + d;
    }

    c.fixed = icu::number::NumberFormatter::withLocale(locale)
                  .precision(icu::number::Precision::fixedFraction(2))
                  .grouping(UNUM_GROUPING_OFF)
                  .roundingMode(UNUM_ROUND_HALFUP);
    status = U_ZERO_ERROR;
    icu::NumberFormat* percent = icu::NumberFormat::createPercentInstance(locale, status);
    c.percent = StyleFormatter(percent, status);
    status = U_ZERO_ERROR;
    icu::NumberFormat* currency = icu::NumberFormat::createCurrencyInstance(locale, status);
    c.currency = StyleFormatter(currency, status);
    n.currencyPositivePattern = SymbolPlacement(c.currency, n);
    // Percent codes count the other way round: 0 "n %", 1 "n%", 2 "%n", 3 "% n".
    static constexpr int kPercentCode[] = {2, 1, 3, 0};
    n.percentPositivePattern = kPercentCode[SymbolPlacement(c.percent, n)];
    for (const auto* formatter : {&c.fixed, &c.percent, &c.currency}) Settle(*formatter);
}

std::u16string Pattern(icu::DateFormat* made) {
    const std::unique_ptr<icu::DateFormat> owned(made);
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(owned.get());
    if (!simple) throw std::runtime_error("date format has no pattern");
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return FromIcu(pattern);
}

std::vector<std::u16string> Names(const icu::UnicodeString* names, int32_t count, int32_t from,
                                  std::size_t size) {
    std::vector<std::u16string> out;
    for (int32_t i = from; i < count && out.size() < size; ++i) out.push_back(FromIcu(names[i]));
    out.resize(size);
    return out;
}

void ReadDateData(Culture::Impl& c) {
    using F = icu::DateFormat;
    DateTimeFormatInfo& d = c.dates;
    d.fullDateTimePattern = Pattern(F::createDateTimeInstance(F::kFull, F::kMedium, c.locale));
    d.longDatePattern = Pattern(F::createDateInstance(F::kFull, c.locale));
    d.shortDatePattern = Pattern(F::createDateInstance(F::kShort, c.locale));
    d.longTimePattern = Pattern(F::createTimeInstance(F::kMedium, c.locale));
    d.shortTimePattern = Pattern(F::createTimeInstance(F::kShort, c.locale));

    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(c.locale, status);
    CheckIcu(status, "date symbols");
    using Y = icu::DateFormatSymbols;
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getMonths(count, Y::STANDALONE, Y::WIDE);
    d.monthNames = Names(names, count, 0, 12);
    names = symbols.getMonths(count, Y::STANDALONE, Y::ABBREVIATED);
    d.abbreviatedMonthNames = Names(names, count, 0, 12);
    d.monthNames.emplace_back();
    d.abbreviatedMonthNames.emplace_back();
    // Weekday lists are indexed by the calendar's day numbers, Sunday at 1.
    names = symbols.getWeekdays(count, Y::STANDALONE, Y::WIDE);
    d.dayNames = Names(names, count, 1, 7);
    names = symbols.getWeekdays(count, Y::STANDALONE, Y::ABBREVIATED);
    d.abbreviatedDayNames = Names(names, count, 1, 7);

    DateFieldNames& f = c.fieldNames;
    const Y::DtWidthType widths[] = {Y::WIDE, Y::ABBREVIATED, Y::NARROW, Y::SHORT};
    const Y::DtContextType contexts[] = {Y::FORMAT, Y::STANDALONE};
    for (int k = 0; k < 2; ++k) {
        for (int w = 0; w < 3; ++w) {
            names = symbols.getMonths(count, contexts[k], widths[w]);
            f.months[k][w] = Names(names, count, 0, 12);
        }
        for (int w = 0; w < 4; ++w) {
            names = symbols.getWeekdays(count, contexts[k], widths[w]);
            f.weekdays[k][w] = Names(names, count, 1, 7);
        }
    }
    names = symbols.getAmPmStrings(count);
    const std::vector<std::u16string> amPm = Names(names, count, 0, 2);
    f.amPm = {amPm[0], amPm[1]};
    for (int k = 0; k < 10; ++k)
        f.digits[k] = c.number.digits[k] < 0x10000 ? static_cast<char16_t>(c.number.digits[k]) : u'0' + k;

    const std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(c.locale, status));
    CheckIcu(status, "calendar");
    d.firstDayOfWeek = calendar->getFirstDayOfWeek(status) - UCAL_SUNDAY;
    CheckIcu(status, "first day of week");
}

std::string Ascii(std::u16string_view name) {
    std::string out;
    for (const char16_t c : name) {
        if (c == 0 || c > 0x7F) return {};
        out += static_cast<char>(c);
    }
    return out;
}

// The POSIX locale name of the environment, as the C library reads it.
std::string EnvironmentLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

}  // namespace

Culture::Culture(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Culture::~Culture() = default;

std::shared_ptr<const Culture> Culture::Find(std::u16string_view name) {
    const std::string tag = Ascii(name);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (tag.empty() || U_FAILURE(status) || !HasOwnData(locale))
        throw UnknownCulture("no culture is named \"" + tag + "\"");
    auto impl = std::make_unique<Impl>();
    impl->serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
    const std::string canonical = locale.toLanguageTag<std::string>(status);
    CheckIcu(status, "language tag");
    impl->name.assign(canonical.begin(), canonical.end());
    // Names, patterns, parse and format all agree on the Gregorian calendar.
    locale.setKeywordValue("calendar", "gregorian", status);
    CheckIcu(status, "calendar keyword");
    impl->locale = locale;
    ReadNumberData(*impl);
    ReadDateData(*impl);
    FindDirectPatterns(*impl);
    return std::make_shared<const Culture>(Key{}, std::move(impl));
}

const std::shared_ptr<const Culture>& Culture::Current() {
    static const std::shared_ptr<const Culture> current = [] {
        std::string id = EnvironmentLocale();
        id = id.substr(0, id.find_first_of(".@"));
        if (id.empty() || id == "C" || id == "POSIX") return Find(u"en-US");
        UErrorCode status = U_ZERO_ERROR;
        const std::string tag = icu::Locale(id.c_str()).toLanguageTag<std::string>(status);
        try {
            if (U_SUCCESS(status)) return Find(std::u16string(tag.begin(), tag.end()));
        } catch (const UnknownCulture&) {
        }
        return Find(u"en-US");
    }();
    return current;
}

const std::u16string& Culture::Name() const { return impl_->name; }
const NumberFormatInfo& Culture::NumberFormat() const { return impl_->number; }
const DateTimeFormatInfo& Culture::DateTimeFormat() const { return impl_->dates; }

}  // namespace zentro::platform::locale

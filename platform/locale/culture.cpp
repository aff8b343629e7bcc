#include "platform/locale/culture.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/localebuilder.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucurr.h>
#include <unicode/ures.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/locale/culture_impl.h"
#include "platform/locale/icu_text.h"
#include "platform/sync/mutex.h"

namespace zentro::platform::locale {

namespace {

using platform::Mutex;
using platform::MutexLock;

std::atomic<std::uint64_t> nextSerial{1};

void CheckIcu(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

// ICU parses the tag strictly, it is not the root, and ICU has data of its own for it.
bool HasOwnData(const icu::Locale& locale) {
    if (locale.isBogus() || !locale.getBaseName() || *locale.getLanguage() == '\0') return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::LocalUResourceBundlePointer bundle(ures_open(nullptr, locale.getBaseName(), &status));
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

// A variant CLDR knows: ICU's English names list every registered one and give an unknown
// one back as its code.
bool IsKnownVariant(const icu::Locale& locale) {
    icu::UnicodeString name;
    locale.getDisplayVariant(icu::Locale::getEnglish(), name);
    return name != icu::UnicodeString(locale.getVariant(), -1, US_INV);
}

// The locale a tag names, under its canonical form: ICU's canonicalization ("ji" is yi),
// then, where that has no data of its own, the form without a script the language and
// region imply ("en-Latn-US" is en-US), or without known variants whose data ICU lacks
// ("ca-ES-valencia" reads ca-ES's). None when ICU has no data for any of them.
std::optional<icu::Locale> Resolve(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status)) return std::nullopt;
    locale.canonicalize(status);
    if (U_FAILURE(status)) return std::nullopt;
    if (HasOwnData(locale)) return locale;
    if (*locale.getScript()) {
        icu::Locale implied = icu::LocaleBuilder().setLocale(locale).setScript("").build(status);
        icu::Locale likely = implied;
        likely.addLikelySubtags(status);
        if (U_SUCCESS(status) && std::strcmp(likely.getScript(), locale.getScript()) == 0 &&
            HasOwnData(implied))
            return implied;
        status = U_ZERO_ERROR;
    }
    if (*locale.getVariant() && IsKnownVariant(locale)) {
        const icu::Locale plain = icu::LocaleBuilder().setLocale(locale).setVariant("").build(status);
        if (U_SUCCESS(status) && HasOwnData(plain)) return locale;
    }
    return std::nullopt;
}

// Cultures once made, by their canonical name and by the names asked for them, so that a
// switch back costs a lookup. Both maps are bounded: names beyond the bound are made anew.
class CultureCache {
public:
    std::shared_ptr<const Culture> ByRequest(std::u16string_view name) {
        const MutexLock lock(mutex_);
        const auto found = byRequest_.find(std::u16string(name));
        return found == byRequest_.end() ? nullptr : found->second;
    }
    std::shared_ptr<const Culture> ByName(const std::string& canonical) {
        const MutexLock lock(mutex_);
        const auto found = byName_.find(canonical);
        return found == byName_.end() ? nullptr : found->second;
    }
    // The culture kept under `canonical`, made by `make` if none is. One culture is made at a
    // time: ICU fills parts of its shared data lazily while a culture's formatters are first
    // used, and two threads asking for a new culture at once then want the same one anyway.
    template <typename Make>
    std::shared_ptr<const Culture> Keep(const std::string& canonical, const Make& make) {
        const MutexLock making(making_);
        if (std::shared_ptr<const Culture> kept = ByName(canonical)) return kept;
        std::shared_ptr<const Culture> made = make();
        const MutexLock lock(mutex_);
        if (byName_.size() >= kMostCultures) return made;
        return byName_.try_emplace(canonical, std::move(made)).first->second;
    }
    void Remember(std::u16string_view name, const std::shared_ptr<const Culture>& culture) {
        const MutexLock lock(mutex_);
        if (byRequest_.size() >= kMostNames) byRequest_.clear();
        byRequest_.try_emplace(std::u16string(name), culture);
    }

private:
    // ICU has some 800 cultures; a host switches among a few.
    static constexpr std::size_t kMostCultures = 1024;
    static constexpr std::size_t kMostNames = 4096;
    Mutex making_;  // taken before mutex_
    Mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Culture>> byName_ ZENTRO_GUARDED_BY(mutex_);
    std::unordered_map<std::u16string, std::shared_ptr<const Culture>> byRequest_ ZENTRO_GUARDED_BY(mutex_);
};

std::unique_ptr<Culture::Impl> MakeCulture(icu::Locale locale, const std::string& canonical) {
    auto impl = std::make_unique<Culture::Impl>();
    impl->serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
    impl->name.assign(canonical.begin(), canonical.end());
    // Names, patterns, parse and format all agree on the Gregorian calendar.
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    CheckIcu(status, "calendar keyword");
    impl->locale = locale;
    ReadNumberData(*impl);
    ReadDateData(*impl);
    FindDirectPatterns(*impl);
    return impl;
}

}  // namespace

Culture::Culture(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Culture::~Culture() = default;

std::shared_ptr<const Culture> Culture::Find(std::u16string_view name) {
    static CultureCache cache;
    if (std::shared_ptr<const Culture> known = cache.ByRequest(name)) return known;
    const std::string tag = Ascii(name);
    std::optional<icu::Locale> resolved;
    if (!tag.empty()) resolved = Resolve(tag);
    if (!resolved) throw UnknownCulture("no culture is named \"" + tag + "\"");
    UErrorCode status = U_ZERO_ERROR;
    const std::string canonical = resolved->toLanguageTag<std::string>(status);
    CheckIcu(status, "language tag");
    std::shared_ptr<const Culture> culture = cache.ByName(canonical);
    if (!culture)
        culture = cache.Keep(canonical, [&] {
            return std::make_shared<const Culture>(Key{}, MakeCulture(*resolved, canonical));
        });
    cache.Remember(name, culture);
    return culture;
}

std::string Culture::TagOfPosixLocale(std::string_view id) {
    const std::size_t at = id.find('@');
    const std::string_view modifier = at == std::string_view::npos ? std::string_view() : id.substr(at + 1);
    const std::string base(id.substr(0, std::min(id.find('.'), at)));
    if (base.empty() || base == "C" || base == "POSIX") return {};
    // glibc's modifiers that name a script or a variant; the rest (@euro) add nothing.
    static constexpr std::pair<std::string_view, const char*> kScripts[] = {
        {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}, {"arabic", "Arab"}};
    UErrorCode status = U_ZERO_ERROR;
    icu::LocaleBuilder builder;
    builder.setLocale(icu::Locale(base.c_str()));
    for (const auto& [name, script] : kScripts)
        if (modifier == name) builder.setScript(script);
    if (modifier == "valencia") builder.setVariant("valencia");
    const icu::Locale locale = builder.build(status);
    const std::string tag = locale.toLanguageTag<std::string>(status);
    return U_SUCCESS(status) ? tag : std::string();
}

const std::shared_ptr<const Culture>& Culture::Current() {
    static const std::shared_ptr<const Culture> current = [] {
        const std::string id = EnvironmentLocale();
        const std::string tag = TagOfPosixLocale(id);
        const std::string plain = TagOfPosixLocale(id.substr(0, id.find('@')));
        // The modifier's tag first; a modifier ICU has no culture for is passed over.
        for (const std::string& name : {tag, plain}) {
            try {
                if (!name.empty()) return Find(std::u16string(name.begin(), name.end()));
            } catch (const UnknownCulture&) {
            }
        }
        return Find(u"en-US");
    }();
    return current;
}

const std::u16string& Culture::Name() const { return impl_->name; }
const NumberFormatInfo& Culture::NumberFormat() const { return impl_->number; }
const DateTimeFormatInfo& Culture::DateTimeFormat() const { return impl_->dates; }

}  // namespace zentro::platform::locale

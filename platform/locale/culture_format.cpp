// Composite formatting and parsing of a culture.
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/locale/culture_impl.h"
#include "platform/locale/icu_text.h"

namespace zentro::platform::locale {

namespace {

// FORMAT of the one item "{0:FORMAT}" (or "{0}"); a brace inside FORMAT is no item.
std::u16string_view ItemFormat(std::u16string_view composite) {
    constexpr std::u16string_view kOpen = u"{0:";
    if (composite == u"{0}") return {};
    if (composite.size() > kOpen.size() && composite.starts_with(kOpen) && composite.ends_with(u'}')) {
        const std::u16string_view format =
            composite.substr(kOpen.size(), composite.size() - kOpen.size() - 1);
        if (format.find_first_of(u"{}") == std::u16string_view::npos) return format;
    }
    throw FormatError("the format text is not one item {0:FORMAT} with no brace inside FORMAT");
}

std::u16string WithPlainSpaces(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c == 0xA0 || c == 0x202F) c = u' ';
    return out;
}

void PlainSpaces(icu::UnicodeString& text) {
    text.findAndReplace(icu::UnicodeString(char16_t{0xA0}), icu::UnicodeString(u' '));
    text.findAndReplace(icu::UnicodeString(char16_t{0x202F}), icu::UnicodeString(u' '));
}

// `count` by reference: ICU's getter beside it in the call sets it.
std::vector<icu::UnicodeString> PlainNames(const icu::UnicodeString* names, const int32_t& count) {
    std::vector<icu::UnicodeString> out(names, names + count);
    for (icu::UnicodeString& name : out) PlainSpaces(name);
    return out;
}

// Names with their spaces plain, as the parse reads its text: a name matches whichever of
// the three spaces the text holds.
void UsePlainSpacedNames(icu::SimpleDateFormat& format) {
    using Y = icu::DateFormatSymbols;
    Y symbols(*format.getDateFormatSymbols());
    int32_t count = 0;
    std::vector<icu::UnicodeString> names = PlainNames(symbols.getEras(count), count);
    symbols.setEras(names.data(), count);
    names = PlainNames(symbols.getEraNames(count), count);
    symbols.setEraNames(names.data(), count);
    names = PlainNames(symbols.getNarrowEras(count), count);
    symbols.setNarrowEras(names.data(), count);
    names = PlainNames(symbols.getAmPmStrings(count), count);
    symbols.setAmPmStrings(names.data(), count);
    for (const Y::DtContextType context : {Y::FORMAT, Y::STANDALONE}) {
        for (const Y::DtWidthType width : {Y::WIDE, Y::ABBREVIATED, Y::NARROW, Y::SHORT}) {
            if (width != Y::SHORT) {
                names = PlainNames(symbols.getMonths(count, context, width), count);
                symbols.setMonths(names.data(), count, context, width);
            }
            names = PlainNames(symbols.getWeekdays(count, context, width), count);
            symbols.setWeekdays(names.data(), count, context, width);
        }
    }
    format.setDateFormatSymbols(symbols);
}

// Years before 1582 are Gregorian too, as everywhere else in the locale service.
void MakeProleptic(icu::GregorianCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setGregorianChange(U_DATE_MIN, status);
    if (U_FAILURE(status)) throw FormatError("the calendar cannot be made proleptic");
}

// ICU date formats are not safe to share between threads, so each thread keeps its own,
// by culture and pattern.
struct CachedDateFormat {
    std::uint64_t serial;
    bool parsing;
    std::u16string pattern;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

const icu::SimpleDateFormat& DateFormatFor(const Culture::Impl& culture, std::u16string_view pattern,
                                           bool parsing) {
    constexpr std::size_t kCapacity = 16;
    thread_local std::vector<CachedDateFormat> cache;
    for (const CachedDateFormat& entry : cache)
        if (entry.serial == culture.serial && entry.parsing == parsing && entry.pattern == pattern)
            return *entry.format;
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(IcuCopy(pattern), culture.locale, status);
    if (U_FAILURE(status)) throw FormatError("the date pattern cannot be applied");
    std::unique_ptr<icu::Calendar> calendar(format->getCalendar()->clone());
    auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar.get());
    if (!gregorian) throw FormatError("the culture's calendar is not Gregorian");
    MakeProleptic(*gregorian);
    format->adoptCalendar(calendar.release());
    if (parsing) {
        UsePlainSpacedNames(*format);
        format->setLenient(false);
        format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    }
    if (cache.size() == kCapacity) cache.erase(cache.begin());
    cache.push_back({culture.serial, parsing, std::u16string(pattern), std::move(format)});
    return *cache.back().format;
}

// UTC, so no daylight-saving gap can shift what a parse reads.
icu::GregorianCalendar& ParsingCalendar() {
    thread_local icu::GregorianCalendar calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::GregorianCalendar made(*icu::TimeZone::getGMT(), status);
        made.setLenient(false);
        MakeProleptic(made);
        return made;
    }();
    return calendar;
}

}  // namespace

std::u16string Culture::Format(std::u16string_view composite, double value) const {
    const std::u16string_view format = ItemFormat(composite);
    const icu::number::LocalizedNumberFormatter* formatter = nullptr;
    if (format == u"f" || format == u"F")
        formatter = &impl_->fixed;
    else if (format == u"p" || format == u"P")
        formatter = &impl_->percent;
    else if (format == u"c" || format == u"C")
        formatter = &impl_->currency;
    else
        throw FormatError("the number format is not one of f, p and c");
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = formatter->formatDouble(value, status);
    // A view of the formatted text, copied once.
    const icu::UnicodeString text = formatted.toTempString(status);
    if (U_FAILURE(status)) throw FormatError("the number cannot be formatted");
    return FromIcu(text);
}

std::u16string Culture::Format(std::u16string_view composite, LocalDateTime value) const {
    const std::u16string_view pattern = ItemFormat(composite);
    for (const std::u16string& direct : impl_->directPatterns) {
        std::u16string text;
        if (direct == pattern &&
            FormatPattern(pattern, FieldsOf(value.localMilliseconds), impl_->fieldNames, text))
            return text;
    }
    const icu::SimpleDateFormat& format = DateFormatFor(*impl_, pattern, false);
    icu::UnicodeString text;
    format.format(value.unixMilliseconds, text);
    return FromIcu(text);
}

void FindDirectPatterns(Culture::Impl& culture) {
    const DateTimeFormatInfo& d = culture.dates;
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat reference(IcuView(d.shortDatePattern), culture.locale, status);
    if (U_FAILURE(status)) return;
    reference.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    for (const std::u16string* pattern : {&d.fullDateTimePattern, &d.longDatePattern, &d.shortDatePattern,
                                          &d.longTimePattern, &d.shortTimePattern}) {
        reference.applyPattern(IcuView(*pattern));
        bool same = true;
        // Every month, every weekday, both halves of the day, single and double digits.
        constexpr double kStep = ((31.0 * 24 + 5) * 60 + 7) * 60000 + 11013;
        for (int i = 0; same && i < 14; ++i) {
            const double instant = 1672716246789.0 + i * kStep;  // from 2023-01-03
            icu::UnicodeString expected;
            reference.format(instant, expected);
            std::u16string direct;
            same = FormatPattern(*pattern, FieldsOf(instant), culture.fieldNames, direct) &&
                   direct == FromIcu(expected);
        }
        if (same) culture.directPatterns.push_back(*pattern);
    }
}

double Culture::Parse(std::u16string_view text, NumberStyles styles, Separators separators) const {
    double value = 0;
    if (!TryParseNumber(text, styles, separators, impl_->number, value))
        throw ParseError("the text is not a number in the culture " +
                         std::string(impl_->name.begin(), impl_->name.end()));
    return value;
}

DateTimeParts Culture::ParseExact(std::u16string_view text, std::u16string_view pattern) const {
    // No culture's date text comes near this; ICU's parse of a longer run of digits grows
    // with the square of its length.
    constexpr std::size_t kLongestText = 256;
    if (text.size() > kLongestText) throw ParseError("the text is longer than any date text");
    // The three space characters stand for one another, in the pattern and in the text.
    const icu::SimpleDateFormat& format = DateFormatFor(*impl_, WithPlainSpaces(pattern), true);
    icu::GregorianCalendar* calendar = &ParsingCalendar();
    const std::u16string plain = WithPlainSpaces(text);
    const icu::UnicodeString input = IcuView(plain);
    // Components the pattern lacks are those of 1970-01-01 00:00:00.000 UTC.
    calendar->clear();
    icu::ParsePosition position(0);
    format.parse(input, *calendar, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        throw ParseError("the text does not match the date pattern");
    // The instant alone is asked of ICU (it checks the fields on the way); the proleptic
    // UTC calendar's fields follow from it without ICU's costlier field pass.
    UErrorCode status = U_ZERO_ERROR;
    const UDate instant = calendar->getTime(status);
    if (U_FAILURE(status)) throw ParseError("the text names no valid date");
    const LocalFields fields = FieldsOf(instant);
    DateTimeParts parts;
    parts.year = static_cast<int>(fields.year);
    parts.month = fields.month;
    parts.day = fields.day;
    parts.hour = fields.hour;
    parts.minute = fields.minute;
    parts.second = fields.second;
    parts.millisecond = fields.millisecond;
    return parts;
}

std::u16string Culture::GeneralText(double value) const {
    if (!std::isfinite(value)) throw FormatError("the number has no general text");
    // The shortest digits that read back as the value, placed in fixed point for exponents
    // -5 to 14 (below 2^53, so padding with zeros is exact), else a mantissa and "E" with a
    // sign and at least two exponent digits.
    char buffer[32];
    const char* const end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char* const e = std::find(static_cast<const char*>(buffer), end, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    const char* digit = buffer;
    std::u16string out;
    out.reserve(32);
    if (*digit == '-') {
        out += impl_->number.negativeSign;
        ++digit;
    }
    const auto point = [&] { out += impl_->number.numberDecimalSeparator; };
    if (exponent >= -5 && exponent < 15) {
        std::string digits;
        for (const char* c = digit; c != e; ++c)
            if (*c != '.') digits += *c;
        if (exponent < 0) {
            out += u'0';
            point();
            out.append(static_cast<std::size_t>(-exponent - 1), u'0');
            out.append(digits.begin(), digits.end());
        } else {
            const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            for (std::size_t i = 0; i < whole; ++i) out += i < digits.size() ? digits[i] : u'0';
            if (digits.size() > whole) {
                point();
                out.append(digits.begin() + static_cast<std::ptrdiff_t>(whole), digits.end());
            }
        }
        return out;
    }
    for (const char* c = digit; c != e; ++c) {
        if (*c == '.')
            point();
        else
            out += static_cast<char16_t>(*c);
    }
    out += u'E';
    out += exponent < 0 ? impl_->number.negativeSign : u"+";
    if (std::abs(exponent) < 10) out += u'0';
    char tail[8];
    const char* const tailEnd = std::to_chars(tail, tail + sizeof tail, std::abs(exponent)).ptr;
    out.append(static_cast<const char*>(tail), tailEnd);
    return out;
}

}  // namespace zentro::platform::locale

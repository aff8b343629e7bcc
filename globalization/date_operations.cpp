// ParseDate, FormatDate, GetDatePattern, GetDateNames, IsDaylightSaving,
// GetFirstDayOfWeek and GetLocaleName.
#include <string>

#include "globalization/globalization_proxy.h"
#include "globalization/json.h"
#include "globalization/operation.h"

namespace zentro::globalization {

namespace {

using platform::locale::LocalDateTime;
using platform::locale::LocalTimeZone;

// Maps the request's options to one of the culture's patterns. The result is a reference, so
// callers keep the culture's shared_ptr alive while they use it.
const std::u16string& SelectDatePattern(const Culture& culture, const std::optional<Options>& options) {
    const platform::locale::DateTimeFormatInfo& d = culture.DateTimeFormat();
    if (!options) return d.fullDateTimePattern;
    // An absent or different formatLength counts as short; comparing an empty optional with a text
    // is simply false.
    const int full = options->formatLength == u"full" ? 1 : 0;
    const int sel = options->selector == u"date" ? 10 : options->selector == u"time" ? 20 : 0;
    // The units digit holds the length and the tens digit the selector: "full" with "date" is 1 +
    // 10 = 11, the long date. Without a known selector the sum is 0 or 1, and both lengths fall to
    // the full date and time pattern.
    switch (full + sel) {
        case 11:
            return d.longDatePattern;
        case 21:
            return d.longTimePattern;
        case 10:
            return d.shortDatePattern;
        case 20:
            return d.shortTimePattern;
        default:
            return d.fullDateTimePattern;
    }
}

// The conversion to double is exact up to 2^53 in magnitude; larger values may be rounded.
LocalDateTime ToLocalDateTime(std::int64_t date) {
    return LocalTimeZone::Get().ToLocalTime(static_cast<double>(date));
}

Outcome ParseDateBody(std::u16string_view optionsJson) {
    const std::optional<GlobalizationOptions> request = ReadOptions(optionsJson);
    const GlobalizationOptions& r = Require(request);
    // An absent and an empty text are refused alike, before the culture is fetched.
    if (!r.dateString || r.dateString->empty()) RaiseInputFailure("DateString is empty");
    const std::shared_ptr<const Culture> working = WorkingCulture();
    const Culture& culture = Require(working);
    // The text is matched against the same pattern that FormatDate uses for the same options, so
    // both must go on sharing SelectDatePattern.
    const platform::locale::DateTimeParts parts =
        culture.ParseExact(*r.dateString, SelectDatePattern(culture, r.options));
    // The reply counts months from 0 while the parsed parts count from 1: a parsed 3 for March is
    // returned as 2.
    return DateFormat{parts.year,   parts.month - 1, parts.day,        parts.hour,
                      parts.minute, parts.second,    parts.millisecond};
}

Outcome FormatDateBody(std::u16string_view optionsJson) {
    const std::optional<GlobalizationOptions> request = ReadOptions(optionsJson);
    const GlobalizationOptions& r = Require(request);
    const LocalDateTime local = ToLocalDateTime(r.date);
    const std::shared_ptr<const Culture> working = WorkingCulture();
    const Culture& culture = Require(working);
    // Wraps the pattern as a composite format item, where 0 is the index of the sole argument:
    // "M/d/yyyy" becomes "{0:M/d/yyyy}".
    const std::u16string format = u"{0:" + SelectDatePattern(culture, r.options) + u"}";
    return ToJsonProperty(culture.Format(format, local), u"value", std::nullopt);
}

Outcome IsDaylightSavingBody(std::u16string_view optionsJson) {
    const std::optional<GlobalizationOptions> request = ReadOptions(optionsJson);
    if (!request) RaiseInputFailure("Could not deserialize options");
    // The date is converted to local time first, because the daylight saving test below takes a
    // local time. Neither step needs the working culture.
    const LocalDateTime local = ToLocalDateTime(request->date);
    return ToJsonProperty(LocalTimeZone::Get().IsDaylightSavingTime(local), u"dst", std::nullopt);
}

Outcome GetDatePatternBody(std::u16string_view optionsJson) {
    const std::optional<GlobalizationOptions> request = ReadOptions(optionsJson);
    const std::shared_ptr<const Culture> working = WorkingCulture();
    const Culture& culture = Require(working);
    const std::u16string& pattern = SelectDatePattern(culture, Require(request).options);
    const LocalTimeZone& zone = LocalTimeZone::Get();
    // Built by position: pattern, zone name, base offset, then the daylight offset. The two texts,
    // like the two offsets, would swap without a compile error.
    return DatePattern{pattern, zone.DisplayName(), zone.BaseUtcOffsetSeconds(), 0};
}

Outcome GetDateNamesBody(std::u16string_view optionsJson) {
    const std::optional<GlobalizationOptions> request = ReadOptions(optionsJson);
    const std::optional<Options>& options = Require(request).options;
    const int narrow = options && options->type == u"narrow" ? 1 : 0;
    const int days = options && options->item == u"days" ? 10 : 0;
    const std::shared_ptr<const Culture> working = WorkingCulture();
    const platform::locale::DateTimeFormatInfo& d = Require(working).DateTimeFormat();
    // Type adds 1 and item adds 10: "narrow" with "days" is 11, the abbreviated day names. A sum
    // of 0 reaches the default, so a request without options gets full month names, and so does
    // one with unrecognised texts.
    switch (narrow + days) {
        case 1:
            return ToJsonProperty(d.abbreviatedMonthNames, u"value", std::nullopt);
        case 10:
            return ToJsonProperty(d.dayNames, u"value", std::nullopt);
        case 11:
            return ToJsonProperty(d.abbreviatedDayNames, u"value", std::nullopt);
        default:
            return ToJsonProperty(d.monthNames, u"value", std::nullopt);
    }
}

// The options text is not read; the parameter is there because RunOperation is handed each body
// with this same signature.
Outcome GetFirstDayOfWeekBody(std::u16string_view) {
    const std::shared_ptr<const Culture> working = WorkingCulture();
    // Shifts the culture's zero-based day to a count from 1, so a stored 0 is returned as 1.
    return ToJsonProperty(Require(working).DateTimeFormat().firstDayOfWeek + 1, u"value", std::nullopt);
}

Outcome GetLocaleNameBody(std::u16string_view) {
    const std::shared_ptr<const Culture> working = WorkingCulture();
    // The name comes from the working culture, the one the formatting and parsing operations use
    // too.
    return ToJsonProperty(Require(working).Name(), u"value", std::nullopt);
}

}  // namespace

// The public methods differ only in the body and error code they hand to RunOperation. A new
// operation follows the same form, with its work in a body that returns an Outcome.
std::u16string GlobalizationProxy::FormatDate(std::u16string_view optionsJson) {
    return RunOperation(&FormatDateBody, optionsJson, ErrorCode::FormattingError);
}
std::u16string GlobalizationProxy::GetDateNames(std::u16string_view optionsJson) {
    return RunOperation(&GetDateNamesBody, optionsJson, ErrorCode::UnknownError);
}
std::u16string GlobalizationProxy::GetDatePattern(std::u16string_view optionsJson) {
    return RunOperation(&GetDatePatternBody, optionsJson, ErrorCode::PatternError);
}
std::u16string GlobalizationProxy::GetFirstDayOfWeek(std::u16string_view optionsJson) {
    return RunOperation(&GetFirstDayOfWeekBody, optionsJson, ErrorCode::UnknownError);
}
std::u16string GlobalizationProxy::GetLocaleName(std::u16string_view optionsJson) {
    return RunOperation(&GetLocaleNameBody, optionsJson, ErrorCode::UnknownError);
}
std::u16string GlobalizationProxy::IsDaylightSaving(std::u16string_view optionsJson) {
    return RunOperation(&IsDaylightSavingBody, optionsJson, ErrorCode::UnknownError);
}
// The one operation here that passes ParsingError; its body returns a DateFormat where most others
// return a single JSON property.
std::u16string GlobalizationProxy::ParseDate(std::u16string_view optionsJson) {
    return RunOperation(&ParseDateBody, optionsJson, ErrorCode::ParsingError);
}

}  // namespace zentro::globalization

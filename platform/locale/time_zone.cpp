#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>

#include "platform/locale/culture.h"
#include "platform/locale/icu_text.h"

namespace zentro::platform::locale {

namespace {
// 0001-01-01T00:00:00 and 9999-12-31T23:59:59.999, in milliseconds since 1970.
constexpr double kFirstMillisecond = -62135596800000.0;
constexpr double kLastMillisecond = 253402300799999.0;
}  // namespace

struct LocalTimeZone::Impl {
    std::unique_ptr<const icu::TimeZone> zone;
};

const LocalTimeZone& LocalTimeZone::Get() {
    static const LocalTimeZone zone;
    return zone;
}

LocalTimeZone::LocalTimeZone() : impl_(std::make_unique<Impl>()) {
    impl_->zone.reset(icu::TimeZone::createDefault());
    baseOffsetSeconds_ = impl_->zone->getRawOffset() / 1000.0;
    const std::u16string& culture = Culture::Current()->Name();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        icu::Locale::forLanguageTag(std::string(culture.begin(), culture.end()), status);
    icu::UnicodeString name;
    impl_->zone->getDisplayName(false, icu::TimeZone::LONG, locale, name);
    displayName_ = FromIcu(name);
}

LocalTimeZone::~LocalTimeZone() = default;

double LocalTimeZone::OffsetMilliseconds(double unixMilliseconds, bool& daylight) const {
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(unixMilliseconds, false, raw, dst, status);
    if (U_FAILURE(status)) throw FormatError("the local time zone cannot place the instant");
    daylight = dst != 0;
    return static_cast<double>(raw) + dst;
}

LocalDateTime LocalTimeZone::ToLocalTime(double milliseconds) const {
    bool daylight = false;
    const double local = std::isfinite(milliseconds)
                             ? milliseconds + OffsetMilliseconds(milliseconds, daylight)
                             : milliseconds;
    if (!(local >= kFirstMillisecond && local <= kLastMillisecond))
        throw FormatError("the date lies outside the years 1 to 9999");
    return {milliseconds, local};
}

bool LocalTimeZone::IsDaylightSavingTime(LocalDateTime value) const {
    bool daylight = false;
    OffsetMilliseconds(value.unixMilliseconds, daylight);
    return daylight;
}

}  // namespace zentro::platform::locale

// Local date-times and the local time zone of the locale service.
#pragma once

#include <memory>
#include <string>

namespace zentro::platform::locale {

// An instant, shown in the local time zone.
struct LocalDateTime {
    double unixMilliseconds = 0;   // since 1970-01-01 00:00:00 UTC
    double localMilliseconds = 0;  // the same, counted on the local clock
};

// The components of a parsed date-time; month 1 to 12.
struct DateTimeParts {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class LocalTimeZone {
public:
    // The process's zone: ICU's default (TZ, else /etc/localtime); made once.
    static const LocalTimeZone& Get();

    // The instant 1970-01-01 00:00:00 UTC plus `milliseconds`, in local time; throws
    // FormatError when its local date lies outside the years 1 to 9999.
    LocalDateTime ToLocalTime(double milliseconds) const;
    bool IsDaylightSavingTime(LocalDateTime value) const;

    const std::u16string& DisplayName() const { return displayName_; }  // long standard name
    double BaseUtcOffsetSeconds() const { return baseOffsetSeconds_; }

    ~LocalTimeZone();
    struct Impl;

private:
    LocalTimeZone();
    double OffsetMilliseconds(double unixMilliseconds, bool& daylight) const;

    std::unique_ptr<Impl> impl_;
    std::u16string displayName_;
    double baseOffsetSeconds_ = 0;
};

}  // namespace zentro::platform::locale

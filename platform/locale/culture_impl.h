// What a culture holds: its ICU locale, its data and its thread-safe number formatters.
#pragma once

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <cstdint>

#include "platform/locale/culture.h"
#include "platform/locale/date_pattern.h"

namespace zentro::platform::locale {

struct Culture::Impl {
    std::uint64_t serial = 0;  // tells cultures apart in per-thread caches
    icu::Locale locale;        // with the Gregorian calendar
    std::u16string name;
    NumberFormatInfo number;
    DateTimeFormatInfo dates;
    icu::number::LocalizedNumberFormatter fixed;
    icu::number::LocalizedNumberFormatter percent;
    icu::number::LocalizedNumberFormatter currency;
    DateFieldNames fieldNames;
    // The culture's patterns that the direct formatter writes exactly as ICU does.
    std::vector<std::u16string> directPatterns;
};

// Checks which of the culture's patterns the direct formatter may write.
void FindDirectPatterns(Culture::Impl& culture);

}  // namespace zentro::platform::locale

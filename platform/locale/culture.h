// Cultures of the locale service: named by BCP 47 tags, backed by ICU's locale data.
// A culture is immutable once made and safe to use from several threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale/date_time.h"
#include "platform/locale/number_parse.h"

namespace zentro::platform::locale {

// A name the locale service has no culture for.
class UnknownCulture : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A format text or pattern that cannot be applied, or a value it cannot show.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that does not read as a date or number under the given rules.
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DateTimeFormatInfo {
    std::u16string fullDateTimePattern;
    std::u16string longDatePattern;
    std::u16string shortDatePattern;
    std::u16string longTimePattern;
    std::u16string shortTimePattern;
    std::vector<std::u16string> monthNames;  // thirteen, the last empty
    std::vector<std::u16string> abbreviatedMonthNames;
    std::vector<std::u16string> dayNames;  // seven, Sunday first
    std::vector<std::u16string> abbreviatedDayNames;
    int firstDayOfWeek = 0;  // Sunday 0 to Saturday 6
};

class Culture {
public:
    // The culture named `name` or its canonical form, made once and kept; throws
    // UnknownCulture for a name ICU has no data of its own for.
    static std::shared_ptr<const Culture> Find(std::u16string_view name);
    // The user's culture, from the environment; made once.
    static const std::shared_ptr<const Culture>& Current();
    // The BCP 47 tag a POSIX locale name ("sr_RS.UTF-8@latin") stands for; empty for C and POSIX.
    static std::string TagOfPosixLocale(std::string_view id);

    ~Culture();
    Culture(const Culture&) = delete;
    Culture& operator=(const Culture&) = delete;

    const std::u16string& Name() const;
    const NumberFormatInfo& NumberFormat() const;
    const DateTimeFormatInfo& DateTimeFormat() const;

    // Composite formatting of one item "{0:FORMAT}": numbers take "f", "p" or "c", dates
    // take a date pattern.
    std::u16string Format(std::u16string_view composite, double value) const;
    std::u16string Format(std::u16string_view composite, LocalDateTime value) const;

    // Reads `text` under `styles` with this culture's symbols and the given separators;
    // throws ParseError.
    double Parse(std::u16string_view text, NumberStyles styles, Separators separators) const;
    // Reads `text` as exactly `pattern`, the whole text of at most 256 units; throws ParseError.
    DateTimeParts ParseExact(std::u16string_view text, std::u16string_view pattern) const;

    // The text a double takes with no format named: shortest round trip, no grouping.
    std::u16string GeneralText(double value) const;

    struct Impl;

private:
    struct Key {};

public:
    Culture(Key, std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zentro::platform::locale

// The locale class's static operations: JSON options in, JSON reply out.
#pragma once

#include <string>
#include <string_view>

namespace zentro::globalization {

class GlobalizationProxy {
public:
    static std::u16string FormatDate(std::u16string_view optionsJson);
    static std::u16string GetDateNames(std::u16string_view optionsJson);
    static std::u16string GetDatePattern(std::u16string_view optionsJson);
    static std::u16string GetFirstDayOfWeek(std::u16string_view optionsJson);
    static std::u16string GetLocaleName(std::u16string_view optionsJson);
    static std::u16string GetNumberPattern(std::u16string_view optionsJson);
    static std::u16string IsDaylightSaving(std::u16string_view optionsJson);
    static std::u16string FormatNumber(std::u16string_view optionsJson);
    // Throws std::invalid_argument for a name the locale service does not know; the working
    // culture then stays as it was.
    static void SetCulture(std::u16string_view cultureName);
    static std::u16string ParseDate(std::u16string_view optionsJson);
    static std::u16string ParseNumber(std::u16string_view optionsJson);
};

}  // namespace zentro::globalization

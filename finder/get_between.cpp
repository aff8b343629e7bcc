#include "finder/get_between.h"

#include <algorithm>

#include "platform/text/culture_search.h"

namespace zentro::finder {

using platform::CultureIndexOf;
using platform::kNotFound;

std::u16string GetBetween(std::u16string_view text, std::u16string_view start, std::u16string_view end) {
    const std::size_t at = CultureIndexOf(text, start);
    if (at == kNotFound) return {};
    // A linguistic match can be shorter than `start` (ignorable characters): never cut past the end.
    const std::u16string_view rest = text.substr(std::min(at + start.size(), text.size()));
    const std::size_t stop = CultureIndexOf(rest, end);
    if (stop == kNotFound) return {};
    return std::u16string(rest.substr(0, stop));
}

}  // namespace zentro::finder

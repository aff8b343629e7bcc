// What the operations share: the wrapper that turns a body's outcome into the reply, the
// request reader, the input failure and the two process-wide cultures.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "globalization/contracts.h"
#include "platform/locale/culture.h"

namespace zentro::globalization {

using platform::locale::Culture;

// A failure of the request itself; always answered with UnknownError.
class InputFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
[[noreturn]] void RaiseInputFailure(const char* message);

using Outcome = std::variant<std::u16string, DateFormat, DatePattern, NumberPattern>;
using Body = Outcome (*)(std::u16string_view optionsJson);

std::u16string RunOperation(Body body, std::u16string_view optionsJson, ErrorCode code);
std::optional<GlobalizationOptions> ReadOptions(std::u16string_view optionsJson);

// None until the first successful SetCulture. Read it once per operation.
std::shared_ptr<const Culture> WorkingCulture();
void SetWorkingCulture(std::shared_ptr<const Culture> culture);
// "en-US", made once.
const Culture& OutputCulture();

// The culture or request an operation cannot do without.
const Culture& Require(const std::shared_ptr<const Culture>& culture);
const GlobalizationOptions& Require(const std::optional<GlobalizationOptions>& request);

}  // namespace zentro::globalization

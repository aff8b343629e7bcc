/*
 * Runs an operation body and turns its result or its failure into reply text. A body reads its
 * request through ReadOptions, gets its cultures here and returns either finished JSON or a
 * contract still to be written. The kind of exception picks the error code. The working culture is
 * process-wide state that SetCulture replaces and bodies load for themselves.
 */
#include "globalization/operation.h"

#include <utility>

#include "globalization/globalization_proxy.h"
#include "globalization/json.h"
#include "platform/sync/shared_ref.h"
#include "platform/text/encoding.h"

namespace zentro::globalization {

namespace {

// The working culture, replaced as one reference.
platform::SharedRef<Culture> workingCulture;

GlobalizationError ErrorOf(ErrorCode code, const std::exception& failure) {
    return {code, platform::DecodeUtf8(std::string_view(failure.what()))};
}

}  // namespace

void RaiseInputFailure(const char* message) { throw InputFailure(message); }

std::u16string RunOperation(Body body, std::u16string_view optionsJson, ErrorCode code) {
    // Only the body is protected: a failure while writing the reply fails the call.
    std::optional<Outcome> outcome;
    try {
        outcome.emplace(body(optionsJson));
    } catch (const InputFailure& failure) {
        return ToJson(ErrorOf(ErrorCode::UnknownError, failure));
    } catch (const std::exception& failure) {
        return ToJson(ErrorOf(code, failure));
    } catch (...) {
        // Something that is not a std::exception carries no message to pass on.
        return ToJson(GlobalizationError(code, {}));
    }
    return std::visit(
        [](auto&& value) -> std::u16string {
            // A string outcome is already JSON and goes out untouched; the contracts pick their
            // ToJson overload by type.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::u16string>)
                return std::move(value);
            else
                return ToJson(value);
        },
        std::move(*outcome));
}

std::optional<GlobalizationOptions> ReadOptions(std::u16string_view optionsJson) {
    try {
        // Empty for the JSON text null, which is no failure here; Require refuses it later.
        return FromJson<GlobalizationOptions>(optionsJson);
    } catch (const std::exception&) {
        RaiseInputFailure("Could not deserialize options");
    }
}

std::shared_ptr<const Culture> WorkingCulture() { return workingCulture.Load(); }

void SetWorkingCulture(std::shared_ptr<const Culture> culture) { workingCulture.Store(std::move(culture)); }

const Culture& OutputCulture() {
    // Held for the life of the process, so the returned reference stays valid.
    static const std::shared_ptr<const Culture> culture = Culture::Find(u"en-US");
    return *culture;
}

const Culture& Require(const std::shared_ptr<const Culture>& culture) {
    if (!culture) throw std::runtime_error("No culture has been set");
    return *culture;
}

const GlobalizationOptions& Require(const std::optional<GlobalizationOptions>& request) {
    if (!request) throw std::runtime_error("No options were given");
    return *request;
}

// Does not go through RunOperation, so a lookup failure reaches the caller as an exception.
void GlobalizationProxy::SetCulture(std::u16string_view cultureName) {
    // Looked up first: an unknown name leaves the working culture as it was.
    SetWorkingCulture(Culture::Find(cultureName));
}

}  // namespace zentro::globalization

/*
 * Gives HResultError its default text and sorts the exception in flight into an HRESULT.
 */
#include "runtime/errors.h"

#include <cstdio>

namespace zentro::runtime {

namespace {
std::string Describe(HRESULT code) {
    char text[48];
    std::snprintf(text, sizeof text, "call failed with 0x%08X", static_cast<unsigned>(code));
    return text;
}
}  // namespace

HResultError::HResultError(HRESULT code, const std::string& what) : std::runtime_error(what), code_(code) {}
HResultError::HResultError(HRESULT code) : HResultError(code, Describe(code)) {}

HRESULT CurrentExceptionToHResult() noexcept {
    try {
        // Rethrowing lets the handlers below pick by type; with no exception in flight this would
        // end the program.
        throw;
    } catch (const HResultError& e) {
        // An error built with a success code such as S_OK still comes back as a failure, here
        // E_FAIL.
        return Failed(e.code()) ? e.code() : E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace zentro::runtime

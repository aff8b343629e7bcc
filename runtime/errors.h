// The one place where exceptions become HRESULTs, and failed HRESULTs become exceptions.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "zentro/abi.h"

namespace zentro::runtime {

// A failed HRESULT seen inside the library (a failing delegate, a refused argument).
class HResultError : public std::runtime_error {
public:
    HResultError(HRESULT code, const std::string& what);
    explicit HResultError(HRESULT code);
    HRESULT code() const { return code_; }

private:
    HRESULT code_;
};

inline void Check(HRESULT hr) {
    if (Failed(hr)) throw HResultError(hr);
}

// Maps the exception in flight to an HRESULT; call only inside a catch block.
HRESULT CurrentExceptionToHResult() noexcept;

// Runs `body` and returns S_OK, or the HRESULT of whatever it threw. No exception escapes.
template <class F>
HRESULT Guard(F&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (...) {
        return CurrentExceptionToHResult();
    }
}

}  // namespace zentro::runtime

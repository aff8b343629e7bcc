// Host delegates seen as library callbacks. A null delegate gives an empty function, so
// callers can skip it; a failing Invoke raises HResultError inside the library.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/com_ptr.h"
#include "runtime/errors.h"
#include "runtime/hstring.h"

namespace zentro::runtime {

using TextCallback = std::function<void(std::u16string_view)>;
using TextPairCallback = std::function<void(std::u16string_view, std::u16string_view)>;
using FlagCallback = std::function<void(bool)>;

template <class D>
TextCallback WrapTextDelegate(D* delegate) {
    if (!delegate) return {};
    return [d = ComPtr<D>(delegate)](std::u16string_view text) {
        const HString s(text);
        Check(d->Invoke(s.get()));
    };
}

// For a large text the callee only reads: it is lent, not copied (see HStringReference).
template <class D>
std::function<void(const std::u16string&)> WrapLentTextDelegate(D* delegate) {
    if (!delegate) return {};
    return [d = ComPtr<D>(delegate)](const std::u16string& text) {
        const HStringReference s(text);
        Check(d->Invoke(s.get()));
    };
}

template <class D>
TextPairCallback WrapTextPairDelegate(D* delegate) {
    if (!delegate) return {};
    return [d = ComPtr<D>(delegate)](std::u16string_view first, std::u16string_view second) {
        const HString a(first), b(second);
        Check(d->Invoke(a.get(), b.get()));
    };
}

template <class D>
FlagCallback WrapFlagDelegate(D* delegate) {
    if (!delegate) return {};
    return [d = ComPtr<D>(delegate)](bool flag) { Check(d->Invoke(flag)); };
}

}  // namespace zentro::runtime

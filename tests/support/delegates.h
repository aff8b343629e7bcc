// Host-side delegates for tests, made from lambdas. A lambda that throws makes Invoke fail.
#pragma once

#include <string>
#include <utility>

#include "runtime/com_ptr.h"
#include "runtime/hstring.h"
#include "runtime/object.h"

namespace zentro::testing {

inline std::u16string FromAbi(HSTRING s) { return runtime::ToU16(s); }
inline bool FromAbi(bool b) { return b; }

// Invoke(Args...) calls f with each argument converted (HSTRING to std::u16string).
template <class D, class F, class... Args>
class LambdaDelegate final : public runtime::Object<D> {
public:
    explicit LambdaDelegate(F f) : f_(std::move(f)) {}
    HRESULT Invoke(Args... args) override {
        try {
            f_(FromAbi(args)...);
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    F f_;
};

// f(std::u16string)
template <class D, class F>
runtime::ComPtr<D> MakeTextDelegate(F f) {
    return runtime::ComPtr<D>::Attach(new LambdaDelegate<D, F, HSTRING>(std::move(f)));
}
// f(std::u16string, std::u16string)
template <class D, class F>
runtime::ComPtr<D> MakeTextPairDelegate(F f) {
    return runtime::ComPtr<D>::Attach(new LambdaDelegate<D, F, HSTRING, HSTRING>(std::move(f)));
}
// f(bool)
template <class D, class F>
runtime::ComPtr<D> MakeFlagDelegate(F f) {
    return runtime::ComPtr<D>::Attach(new LambdaDelegate<D, F, bool>(std::move(f)));
}

// Activates `className` through the library's entry and asks for interface I.
template <class I>
runtime::ComPtr<I> Activate(std::u16string_view className) {
    const runtime::HString name(className);
    IActivationFactory* factory = nullptr;
    if (Failed(DllGetActivationFactory(name.get(), &factory))) return {};
    const auto f = runtime::ComPtr<IActivationFactory>::Attach(factory);
    IInspectable* instance = nullptr;
    if (Failed(f->ActivateInstance(&instance))) return {};
    return runtime::ComPtr<IInspectable>::Attach(instance).As<I>();
}

}  // namespace zentro::testing

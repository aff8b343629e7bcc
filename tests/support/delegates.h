// Host-side delegates for tests, made from lambdas. A lambda that throws makes Invoke fail.
#pragma once

#include <string>
#include <utility>

#include "runtime/com_ptr.h"
#include "runtime/hstring.h"
#include "runtime/object.h"

namespace zentro::testing {

template <class D, class F>
class TextDelegate final : public runtime::Object<D> {
public:
    explicit TextDelegate(F f) : f_(std::move(f)) {}
    HRESULT Invoke(HSTRING text) override {
        try {
            f_(runtime::ToU16(text));
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    F f_;
};

template <class D, class F>
class TextPairDelegate final : public runtime::Object<D> {
public:
    explicit TextPairDelegate(F f) : f_(std::move(f)) {}
    HRESULT Invoke(HSTRING a, HSTRING b) override {
        try {
            f_(runtime::ToU16(a), runtime::ToU16(b));
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    F f_;
};

template <class D, class F>
class FlagDelegate final : public runtime::Object<D> {
public:
    explicit FlagDelegate(F f) : f_(std::move(f)) {}
    HRESULT Invoke(bool flag) override {
        try {
            f_(flag);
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
    return runtime::ComPtr<D>::Attach(new TextDelegate<D, F>(std::move(f)));
}
// f(std::u16string, std::u16string)
template <class D, class F>
runtime::ComPtr<D> MakeTextPairDelegate(F f) {
    return runtime::ComPtr<D>::Attach(new TextPairDelegate<D, F>(std::move(f)));
}
// f(bool)
template <class D, class F>
runtime::ComPtr<D> MakeFlagDelegate(F f) {
    return runtime::ComPtr<D>::Attach(new FlagDelegate<D, F>(std::move(f)));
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

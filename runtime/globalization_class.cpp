// The locale class: its factory carries the static operations; instances carry nothing.
#include "globalization/globalization_proxy.h"
#include "runtime/classes.h"
#include "runtime/errors.h"
#include "runtime/factory.h"
#include "runtime/hstring.h"
#include "runtime/object.h"

namespace zentro::runtime {

namespace {

using GlobalizationProxy::IGlobalizationProxyClass;
using GlobalizationProxy::IGlobalizationProxyStatic;
using Proxy = zentro::globalization::GlobalizationProxy;

class GlobalizationInstance final
    : public InspectableObject<kGlobalizationClassName, IGlobalizationProxyClass> {};

// Detach gives up the reference without a Release and Attach takes it over without an AddRef, so
// the count stays the same while the pointer type changes to IInspectable.
ComPtr<IInspectable> CreateGlobalizationInstance() {
    return ComPtr<IInspectable>::Attach(Make<GlobalizationInstance>().Detach());
}

// One JSON operation: the result slot holds no string until the reply is ready.
template <std::u16string (*Operation)(std::u16string_view)>
HRESULT Call(HSTRING optionsJson, HSTRING* result) noexcept {
    if (!result) return E_POINTER;
    *result = nullptr;
    // The slot is written last, so if the operation or the making of the string throws, Guard
    // returns the error and the slot is still null. Detach hands the string to the caller, who
    // then owns it.
    return Guard([&] {
        HString reply(Operation(View(optionsJson)));
        *result = reply.Detach();
    });
}

// One object answers for both interfaces. The JSON operations name their Proxy function as a
// template argument to Call, so they share its null check, its clearing of the slot and its
// handling of exceptions.
class GlobalizationFactory final
    : public InspectableObject<kActivationFactoryName, IActivationFactory, IGlobalizationProxyStatic> {
public:
    HRESULT ActivateInstance(IInspectable** instance) override {
        if (!instance) return E_POINTER;
        *instance = nullptr;
        return Guard([&] { *instance = CreateGlobalizationInstance().Detach(); });
    }
    HRESULT FormatDate(HSTRING o, HSTRING* r) override { return Call<&Proxy::FormatDate>(o, r); }
    HRESULT GetDateNames(HSTRING o, HSTRING* r) override { return Call<&Proxy::GetDateNames>(o, r); }
    HRESULT GetDatePattern(HSTRING o, HSTRING* r) override { return Call<&Proxy::GetDatePattern>(o, r); }
    HRESULT GetFirstDayOfWeek(HSTRING o, HSTRING* r) override {
        return Call<&Proxy::GetFirstDayOfWeek>(o, r);
    }
    HRESULT GetLocaleName(HSTRING o, HSTRING* r) override { return Call<&Proxy::GetLocaleName>(o, r); }
    HRESULT GetNumberPattern(HSTRING o, HSTRING* r) override { return Call<&Proxy::GetNumberPattern>(o, r); }
    HRESULT IsDaylightSaving(HSTRING o, HSTRING* r) override { return Call<&Proxy::IsDaylightSaving>(o, r); }
    HRESULT FormatNumber(HSTRING o, HSTRING* r) override { return Call<&Proxy::FormatNumber>(o, r); }
    // With no result slot to check or clear, this goes straight to Guard and not through Call.
    HRESULT SetCulture(HSTRING cultureName) override {
        return Guard([&] { Proxy::SetCulture(View(cultureName)); });
    }
    HRESULT ParseDate(HSTRING o, HSTRING* r) override { return Call<&Proxy::ParseDate>(o, r); }
    HRESULT ParseNumber(HSTRING o, HSTRING* r) override { return Call<&Proxy::ParseNumber>(o, r); }
};

}  // namespace

ComPtr<IActivationFactory> MakeGlobalizationFactory() {
    // Made directly and not through the ActivationFactory template, which implements
    // IActivationFactory alone and could not carry the static operations.
    return ComPtr<IActivationFactory>::Attach(Make<GlobalizationFactory>().Detach());
}

}  // namespace zentro::runtime

// The activation factory of a class whose instances are made by `Create`.
#pragma once

#include "runtime/errors.h"
#include "runtime/object.h"

namespace zentro::runtime {

inline constexpr char16_t kActivationFactoryName[] = u"ActivationFactory";

template <ComPtr<IInspectable> (*Create)()>
class ActivationFactory final : public InspectableObject<kActivationFactoryName, IActivationFactory> {
public:
    HRESULT ActivateInstance(IInspectable** instance) override {
        if (!instance) return E_POINTER;
        *instance = nullptr;
        return Guard([&] { *instance = Create().Detach(); });
    }
};

}  // namespace zentro::runtime

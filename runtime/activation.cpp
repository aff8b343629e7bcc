/*
 * Exports the entry point that matches a class name exactly and gives the caller an owned
 * reference to that class's factory.
 */
#include <string_view>

#include "runtime/classes.h"
#include "runtime/errors.h"
#include "runtime/hstring.h"

extern "C" HRESULT DllGetActivationFactory(HSTRING activatableClassId, IActivationFactory** factory) {
    using namespace zentro::runtime;
    if (!factory) return E_POINTER;
    *factory = nullptr;
    if (!activatableClassId) return E_POINTER;
    return Guard([&] {
        const std::u16string_view name = View(activatableClassId);
        ComPtr<IActivationFactory> made;
        if (name == kFinderClassName)
            made = MakeFinderFactory();
        else if (name == kVideoClassName)
            made = MakeVideoFactory();
        else if (name == kGlobalizationClassName)
            made = MakeGlobalizationFactory();
        // Reached for an unknown name and also for a known one whose maker returned null; *factory
        // is still null then.
        if (!made) throw HResultError(CLASS_E_CLASSNOTAVAILABLE);
        *factory = made.Detach();
    });
}

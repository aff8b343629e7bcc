// The activatable classes. Each maker returns the class's factory, or null while the
// class is not available in this build.
#pragma once

#include "runtime/com_ptr.h"

namespace zentro::runtime {

inline constexpr char16_t kFinderClassName[] = u"NativeZentroFinder.ZTFinder";
inline constexpr char16_t kVideoClassName[] = u"NativeVideoProxy.VideoProxy";
inline constexpr char16_t kGlobalizationClassName[] = u"GlobalizationProxy.GlobalizationProxy";

ComPtr<IActivationFactory> MakeFinderFactory();
ComPtr<IActivationFactory> MakeVideoFactory();
ComPtr<IActivationFactory> MakeGlobalizationFactory();

}  // namespace zentro::runtime

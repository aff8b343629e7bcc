#include "runtime/classes.h"

namespace zentro::runtime {

// Not available in this build yet.
ComPtr<IActivationFactory> MakeGlobalizationFactory() { return {}; }

}  // namespace zentro::runtime

#include "host/host.h"

namespace host {

int SearchCommand(Host& host, const std::vector<std::string>&) {
    IActivationFactory* factory = host.Factory(u"NativeZentroFinder.ZTFinder");
    if (!factory) return kClassNotAvailable;
    factory->Release();
    return kClassNotAvailable;
}

}  // namespace host

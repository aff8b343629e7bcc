#include "host/host.h"

namespace host {

int VideoCommand(Host& host, const std::vector<std::string>&) {
    IActivationFactory* factory = host.Factory(u"NativeVideoProxy.VideoProxy");
    if (!factory) return kClassNotAvailable;
    factory->Release();
    return kClassNotAvailable;
}

}  // namespace host

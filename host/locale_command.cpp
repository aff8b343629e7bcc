#include "host/host.h"

namespace host {

int LocaleCommand(Host& host, const std::vector<std::string>&) {
    IActivationFactory* factory = host.Factory(u"GlobalizationProxy.GlobalizationProxy");
    if (!factory) return kClassNotAvailable;
    factory->Release();
    return kClassNotAvailable;
}

}  // namespace host

// zentro-host locale [--culture NAME] OPERATION [OPTIONS_JSON]
#include <cstdio>
#include <string>

#include "host/host.h"

namespace host {

namespace {

using GlobalizationProxy::IGlobalizationProxyStatic;
using JsonOperation = HRESULT (IGlobalizationProxyStatic::*)(HSTRING, HSTRING*);

struct NamedOperation {
    std::string_view name;
    JsonOperation operation;
};

constexpr NamedOperation kOperations[] = {
    {"FormatDate", &IGlobalizationProxyStatic::FormatDate},
    {"GetDateNames", &IGlobalizationProxyStatic::GetDateNames},
    {"GetDatePattern", &IGlobalizationProxyStatic::GetDatePattern},
    {"GetFirstDayOfWeek", &IGlobalizationProxyStatic::GetFirstDayOfWeek},
    {"GetLocaleName", &IGlobalizationProxyStatic::GetLocaleName},
    {"GetNumberPattern", &IGlobalizationProxyStatic::GetNumberPattern},
    {"IsDaylightSaving", &IGlobalizationProxyStatic::IsDaylightSaving},
    {"FormatNumber", &IGlobalizationProxyStatic::FormatNumber},
    {"ParseDate", &IGlobalizationProxyStatic::ParseDate},
    {"ParseNumber", &IGlobalizationProxyStatic::ParseNumber},
};

int Failure(HRESULT hr) {
    std::fprintf(stderr, "error\t0x%08X\n", static_cast<unsigned>(hr));
    return 1;
}

}  // namespace

int LocaleCommand(Host& host, const std::vector<std::string>& words) {
    Arguments args;
    if (!ParseArguments(words, {"culture"}, args) || args.positional.empty() || args.positional.size() > 2)
        return kUsageError;
    const std::string& name = args.positional[0];
    JsonOperation operation = nullptr;
    for (const auto& entry : kOperations)
        if (entry.name == name) operation = entry.operation;
    if (!operation && name != "SetCulture") return kUsageError;

    IActivationFactory* factory = host.Factory(u"GlobalizationProxy.GlobalizationProxy");
    if (!factory) return kClassNotAvailable;
    void* out = nullptr;
    const HRESULT found = factory->QueryInterface(IGlobalizationProxyStatic::iid, &out);
    factory->Release();
    if (Failed(found)) return Failure(found);
    auto* statics = static_cast<IGlobalizationProxyStatic*>(out);

    const auto call = [&]() -> int {
        const std::string* culture = args.Option("culture");
        if (culture) {
            HSTRING cultureName = MakeString(FromUtf8(*culture));
            const HRESULT hr = statics->SetCulture(cultureName);
            Library().deleteString(cultureName);
            if (Failed(hr)) return Failure(hr);
        }
        const std::string json = args.positional.size() > 1 ? args.positional[1] : std::string();
        HSTRING argument = MakeString(FromUtf8(json));
        if (!operation) {  // SetCulture as the operation itself: nothing to print
            const HRESULT hr = statics->SetCulture(argument);
            Library().deleteString(argument);
            return Failed(hr) ? Failure(hr) : 0;
        }
        HSTRING reply = nullptr;
        const HRESULT hr = (statics->*operation)(argument, &reply);
        Library().deleteString(argument);
        if (Failed(hr)) return Failure(hr);
        PrintLine({Field(View(reply))});
        Library().deleteString(reply);
        return 0;
    };
    const int status = call();
    statics->Release();
    return status;
}

}  // namespace host

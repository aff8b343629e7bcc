// zentro-host search [--seconds N]: a search of N seconds (5 by default), then StopSearch.
#include <chrono>

#include "host/host.h"

namespace host {

namespace {
constexpr long kDefaultSeconds = 5;
}

int SearchCommand(Host& host, const std::vector<std::string>& words) {
    Arguments arguments;
    if (!ParseArguments(words, {"seconds"}, arguments) || !arguments.positional.empty()) return kUsageError;
    long seconds = kDefaultSeconds;
    if (const std::string* text = arguments.Option("seconds"); text && !ParseCount(*text, seconds))
        return kUsageError;

    auto* finder = host.Activate<NativeZentroFinder::IZTFinderClass>(u"NativeZentroFinder.ZTFinder");
    if (!finder) return kClassNotAvailable;

    auto* log = new Delegate<NativeZentroFinder::JSLogCallback, HSTRING>([](HSTRING line) {
        PrintLine({"log", Field(View(line))});
        return S_OK;
    });
    auto* found = new Delegate<NativeZentroFinder::FoundZTCallback, HSTRING, HSTRING>(
        [](HSTRING name, HSTRING address) {
            PrintLine({"found", Field(View(name)), Field(View(address))});
            return S_OK;
        });
    auto* stopped = new Delegate<NativeZentroFinder::StopSearchCallback, bool>([](bool done) {
        PrintLine({"stopped", done ? "true" : "false"});
        return S_OK;
    });

    int status = 0;
    if (Failed(finder->SetLogCallback(log)) || Failed(finder->StartSearch(found))) status = 1;
    if (status == 0) host.RunUiLoop(std::chrono::seconds(seconds));
    if (Failed(finder->StopSearch(stopped))) status = 1;
    // The library holds its own references to the callbacks it keeps.
    log->Release();
    found->Release();
    stopped->Release();
    finder->Release();
    return status;
}

}  // namespace host

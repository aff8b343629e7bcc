// Per-call time of the locale operations through the activation entry, with Node's Intl
// doing the same work printed beside them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/classes.h"
#include "runtime/com_ptr.h"
#include "runtime/hstring.h"
#include "zentro/abi.h"

namespace {

using GlobalizationProxy::IGlobalizationProxyStatic;
using zentro::runtime::ComPtr;
using zentro::runtime::HString;
using JsonOperation = HRESULT (IGlobalizationProxyStatic::*)(HSTRING, HSTRING*);

IGlobalizationProxyStatic& Statics() {
    static const ComPtr<IGlobalizationProxyStatic> statics = [] {
        const HString name(zentro::runtime::kGlobalizationClassName);
        IActivationFactory* factory = nullptr;
        if (Failed(DllGetActivationFactory(name.get(), &factory))) std::abort();
        auto found = ComPtr<IActivationFactory>::Attach(factory).As<IGlobalizationProxyStatic>();
        const HString culture(u"de-DE");
        if (!found || Failed(found->SetCulture(culture.get()))) std::abort();
        return found;
    }();
    return *statics.get();
}

void Run(benchmark::State& state, JsonOperation operation, std::u16string_view options) {
    IGlobalizationProxyStatic& statics = Statics();
    const HString argument(options);
    for (auto _ : state) {
        HSTRING reply = nullptr;
        if (Failed((statics.*operation)(argument.get(), &reply))) state.SkipWithError("call failed");
        benchmark::DoNotOptimize(reply);
        WindowsDeleteString(reply);
    }
}

BENCHMARK_CAPTURE(Run, FormatNumber_currency, &IGlobalizationProxyStatic::FormatNumber,
                  u"{\"number\":1234.5,\"options\":{\"type\":\"currency\"}}");
BENCHMARK_CAPTURE(Run, ParseNumber, &IGlobalizationProxyStatic::ParseNumber,
                  u"{\"numberString\":\"1.234,5\"}");
BENCHMARK_CAPTURE(Run, FormatDate, &IGlobalizationProxyStatic::FormatDate, u"{\"date\":1719835200000}");
BENCHMARK_CAPTURE(Run, ParseDate, &IGlobalizationProxyStatic::ParseDate,
                  u"{\"dateString\":\"01.07.24\",\"options\":{\"selector\":\"date\"}}");

// Runs of digits as long as a date text may be, under each kind of pattern: the costliest
// parses a caller can ask for.
void ParseDateLongestText(benchmark::State& state, std::u16string_view options) {
    const std::u16string json =
        u"{\"dateString\":\"" + std::u16string(256, u'1') + u"\"" + std::u16string(options) + u"}";
    Run(state, &IGlobalizationProxyStatic::ParseDate, json);
}
BENCHMARK_CAPTURE(ParseDateLongestText, full, u"");
BENCHMARK_CAPTURE(ParseDateLongestText, date, u",\"options\":{\"selector\":\"date\"}");
BENCHMARK_CAPTURE(ParseDateLongestText, time, u",\"options\":{\"selector\":\"time\"}");

// Switching between two cultures used before, as a host that shows several does.
void SetCultureBack(benchmark::State& state) {
    IGlobalizationProxyStatic& statics = Statics();
    const HString names[] = {HString(u"fr-FR"), HString(u"de-DE")};
    int next = 0;
    for (auto _ : state) {
        if (Failed(statics.SetCulture(names[next].get()))) state.SkipWithError("call failed");
        next ^= 1;
    }
}
BENCHMARK(SetCultureBack);

// Node's figures for the two format operations, when node is on the PATH.
void RunNode() {
    const std::string command = std::string("node ") + ZENTRO_NODE_BENCH + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return;
    char line[256];
    bool any = false;
    while (std::fgets(line, sizeof line, pipe)) {
        if (!any) std::printf("\nNode Intl, same work per call (median ns):\n");
        any = true;
        std::printf("  node/%s", line);
    }
    if (pclose(pipe) != 0 || !any) std::printf("\nnode not found: no Intl comparison\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunNode();
    return 0;
}

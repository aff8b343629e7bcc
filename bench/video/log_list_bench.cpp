// Registering a log callback with the decoder's process-wide list: a block of 1000 appends
// costs the same whether the list already holds none or 20,000.
#include <benchmark/benchmark.h>

#include "video/log_line.h"

namespace {

void BM_AppendBlockOf1000(benchmark::State& state) {
    const auto callback = [](std::u16string_view) {};
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<zentro::video::LogCallbackList>();
        for (std::int64_t i = 0; i < state.range(0); ++i) list->Append(callback);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) list->Append(callback);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendBlockOf1000)->Arg(0)->Arg(5000)->Arg(10000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();

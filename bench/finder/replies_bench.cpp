// Reply parsing costs: the culture-aware marker search and one SSDP receive buffer,
// decoded whole and parsed, as each datagram of an exchange costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "finder/get_between.h"
#include "finder/replies.h"

namespace {

std::vector<std::uint8_t> SsdpBuffer() {
    const std::string reply =
        "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: "
        "http://192.168.1.20:80/upnp.xml\r\n"
        "SERVER: Linux/3.14 UPnP/1.0 Varuno Zentro Living Room UPnP/1.0\r\nST: upnp:rootdevice\r\n"
        "USN: uuid:2f402f80-da50-11e1-9b23-0019b9a8b3f5::upnp:rootdevice\r\n\r\n";
    std::vector<std::uint8_t> buffer(1024, 0);
    std::copy(reply.begin(), reply.end(), buffer.begin());
    return buffer;
}

void BM_ReadSsdpReply(benchmark::State& state) {
    const auto buffer = SsdpBuffer();
    for (auto _ : state) benchmark::DoNotOptimize(zentro::finder::ReadSsdpReply(buffer));
}
BENCHMARK(BM_ReadSsdpReply);

void BM_GetBetweenOn1024Characters(benchmark::State& state) {
    std::u16string text(1024, u'\0');
    const std::u16string reply = u"LOCATION: http://192.168.1.20:80/upnp.xml\r\nSERVER: x";
    std::copy(reply.begin(), reply.end(), text.begin() + 300);
    for (auto _ : state) benchmark::DoNotOptimize(zentro::finder::GetBetween(text, u"LOCATION:", u"\r\n"));
}
BENCHMARK(BM_GetBetweenOn1024Characters);

void BM_ReadBroadcastReply(benchmark::State& state) {
    const std::string reply = "VexNODE: Kitchen 192.168.1.21:8081 v2.4\r\n";
    const std::vector<std::uint8_t> payload(reply.begin(), reply.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(zentro::finder::ReadBroadcastReply(payload, u"192.168.1.21"));
}
BENCHMARK(BM_ReadBroadcastReply);

}  // namespace

BENCHMARK_MAIN();

// The least time of a route through every node of a travel table: the search that works each
// (node, remaining set) out once, beside trying every order, on 9 and 12 nodes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/ShortestRoute.h"

namespace {

RouteTable table(int32_t nodes) {
    const auto size = size_t(nodes);
    RouteTable times(size, std::vector<float>(size));
    uint32_t state = 12345;
    for (auto& row : times)
        for (float& time : row) {
            state = state * 1664525u + 1013904223u;
            time = 0.5f + float(state >> 20) * 0.01f;
        }
    return times;
}

void memoised(benchmark::State& state) {
    const RouteTable times = table(int32_t(state.range(0)));
    const uint32_t all = (1u << times.size()) - 1;
    for (auto _ : state) benchmark::DoNotOptimize(shortestRoute(times, 0, all));
}

void exhaustive(benchmark::State& state) {
    const RouteTable times = table(int32_t(state.range(0)));
    const uint32_t all = (1u << times.size()) - 1;
    for (auto _ : state) benchmark::DoNotOptimize(exhaustiveShortestRoute(times, 0, all));
}

}  // namespace

BENCHMARK(memoised)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(exhaustive)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);

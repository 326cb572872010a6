// Per-frame overhead of walking a channel of 1,000 listeners.
#include "app/EntityChannel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class IdleListener : public Entity {
    BASE_OBJECT(IdleListener)
public:
    void execute() override { benchmark::DoNotOptimize(this); }
    void realize() override {}
    void enable() override {}
    void disable() override {}
};

}  // namespace

BASE_REGISTER_CLASS(IdleListener, "BenchIdleListener", Entity)

static void walkChannelOfListeners(benchmark::State& state) {
    EntityChannel channel;
    // The channel is handed bare pointers; these references keep the listeners alive while it is
    // walked.
    std::vector<Base::RCRef<IdleListener>> listeners;
    for (int i = 0; i < state.range(0); ++i) {
        listeners.emplace_back(new IdleListener);
        // This groups as (i % 3) * 500, so neighbours get 0, 500 and 1000 in turn, and the channel
        // receives them interleaved, not already in order.
        channel.add(listeners.back().get(), i % 3 * 500);
    }
    for (auto _ : state) channel.walk([](Entity& listener) { listener.execute(); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(walkChannelOfListeners)->Arg(1000);

#include "core/base/StreamEncoders.h"
#include "core/entity/Entity.h"
#include "physics/PhysWorld.h"
#include "tests/physics/BodyBoxes.h"

#include <benchmark/benchmark.h>

#include <vector>

// Steps of a world holding 200 boxes resting on a static floor: the collision pass, the contact
// joints and the ODE step, as the game runs them every frame.
namespace {

constexpr int boxesPerRow = 20;
constexpr int rows = 10;

void readParameter(PhysWorld& world, const char* name, const std::vector<float>& values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    aomstream out(bytes.data(), int32_t(bytes.size()));
    for (float value : values) writeFloat(out, value);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    world.init(in, Base::Name(name), Entity::Fresh);
}

void BM_RestingBoxesStep(benchmark::State& state) {
    Base::RCRef<PhysWorld> world(new PhysWorld);
    world->create();
    readParameter(*world, "sim", {0});
    readParameter(*world, "env", {0, -9.81f, 0});
    Base::RCRef<BodyBoxes> boxes(new BodyBoxes(world));
    boxes->add({30, 0.5f, 30}, {0, -0.5f, 0}, 0);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < boxesPerRow; ++column)
            boxes->add({0.5f, 0.5f, 0.5f}, {column * 2.0f - 19, 0.5f, row * 2.0f - 9}, 1);
    // Settle first, so that every step measured is one of boxes at rest.
    for (int i = 0; i < 200; ++i) world->advance(world->step());

    for (auto _ : state) world->advance(world->step());
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    boxes->clear();
    world->destroy();
}

}  // namespace

BENCHMARK(BM_RestingBoxesStep)->Unit(benchmark::kMicrosecond);

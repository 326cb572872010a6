#include "SideBySide.h"
#include "builder/CityNetwork.h"
#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "builder/SampleCars.h"
#include "car_figures/PlaneDrive.h"
#include "core/base/Streams.h"
#include "core/entity/EntityMng.h"
#include "scene/Transform.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficSharedState.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

// A 60 Hz frame of the traffic bubble (lights, agents, the cars with their ground rays) with 200
// cars on the sample plan's network over a flat level mesh, beside a physics frame of the
// player's car alone. No scene manager: the cars' detail levels only change flags.

// A car-sized box for both detail levels of the benchmark's cars.
class BenchCarScn : public Node::Transform {
    BASE_OBJECT(BenchCarScn)
public:
    Base::RCRef<Base::Object> clone() const override { return new BenchCarScn; }
    void getBounds(Extents& out, int32_t, bool) override {
        out = Extents{};
        out.halfExtents = {0.9f, 0.7f, 2.2f};
    }
};

class BenchCarScn_L : public BenchCarScn {
    BASE_OBJECT(BenchCarScn_L)
public:
    Base::RCRef<Base::Object> clone() const override { return new BenchCarScn_L; }
};

BASE_REGISTER_CLASS(BenchCarScn, "BenchCarScn", Node::Transform)
BASE_REGISTER_CLASS(BenchCarScn_L, "BenchCarScn_L", BenchCarScn)

namespace {

constexpr float frame = 1.0f / 60;
// Traffic run before measuring, so that the spawner has filled the roads around the player.
constexpr float warmUpSeconds = 60;

const Builder::SampleCar& playerCar() {
    return Builder::sampleCars().front();
}

// The bubble of the sample plan's network with its cars built, the player and the camera at the
// plan's centre, in the world of a player's car on a plane.
struct TrafficCity {
    TrafficCity() {
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        TrafficSharedState::reset();
        TrafficSharedState::instance().nodeFileName = nodeFile;
        std::filesystem::remove(nodeFile);
        const Builder::CityPlan& plan = Builder::CityPlan::sample();
        const Builder::CityNetwork network{Builder::CityRoads(plan)};
        aimstream in(network.bytes.data(), int32_t(network.bytes.size()));
        bubble = new AIBubble;
        bubble->init(in, Base::Name("res"), Entity::Fresh);
        for (const Base::RCRef<HEntity>& handle : bubble->cars) {
            auto car = Base::dynamicRefCast<AIAmbientCar>(HEntity::entityOf(handle));
            car->buildCar("BenchCarScn");
            bubble->agents.freeCars.push_back(car.get());
        }
        const Vector2 centre = plan.bounds.centre();
        bubble->centre = {centre.x, 0, centre.y};
        bubble->cameraPos = bubble->centre;
        for (float t = 0; t < warmUpSeconds; t += frame) bubble->step(frame);
    }
    ~TrafficCity() {
        bubble = nullptr;
        TrafficSharedState::reset();
        EntityMng::setInstance(nullptr);
        std::filesystem::remove(nodeFile);
    }

    const std::string nodeFile =
        (std::filesystem::temp_directory_path() / "bench_traffic_nodes.cfg").string();
    PlaneDrive world{playerCar()};
    Base::RCRef<AIBubble> bubble;
};

void BM_TrafficFrameBesidePlayerCar(benchmark::State& state) {
    std::fprintf(stderr, "building the traffic of the sample plan...\n");
    TrafficCity city;
    city.world.controls.throttle = 0.3f;
    const SideBySideTimes times = runSideBySide(
        state, [&] { city.bubble->step(frame); }, [&] { city.world.drive(frame); });
    state.counters["traffic ms"] = 1000 * times.measured.wall / double(state.iterations());
    state.counters["player car ms"] = 1000 * times.reference.wall / double(state.iterations());
    state.counters["agents"] = double(city.bubble->agents.agents.size());
    state.counters["cars"] = double(city.bubble->cars.size());
}

}  // namespace

BENCHMARK(BM_TrafficFrameBesidePlayerCar)->Iterations(600)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

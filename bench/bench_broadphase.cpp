#include "physics/GeomBox.h"
#include "physics/GeomScene.h"

#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

// 1,000 car-sized boxes driving about a 200 m square, moved every step as the physics world
// moves them; the same motion feeds the sweep and the brute-force pass, side by side.
namespace {

constexpr int boxCount = 1000;
constexpr float worldHalf = 100;
constexpr float stepTime = 0.02f;

class MovingBoxes {
public:
    MovingBoxes() {
        std::mt19937 random(15);
        std::uniform_real_distribution<float> place(-worldHalf, worldHalf), speed(-15, 15);
        for (int i = 0; i < boxCount; ++i) {
            Base::RCRef<GeomBox> box(new GeomBox);
            box->extents.halfExtents = {2.2f, 0.8f, 1.0f};
            boxes.push_back(box);
            positions.push_back({place(random), 0.8f, place(random)});
            velocities.push_back({speed(random), 0, speed(random)});
        }
        step();
    }

    // Advances every box by one physics step, turning back at the edges.
    void step() {
        for (int i = 0; i < boxCount; ++i) {
            Vector3& p = positions[i];
            Vector3& v = velocities[i];
            p = p + v * stepTime;
            if (p.x < -worldHalf || p.x > worldHalf) v.x = -v.x;
            if (p.z < -worldHalf || p.z > worldHalf) v.z = -v.z;
            Transform t;
            t.translation = p;
            t.flags = Transform::Translated;
            boxes[i]->setTransform(t);
        }
    }

    std::vector<Base::RCRef<GeomBox>> boxes;
    std::vector<Vector3> positions, velocities;
};

void SweepAndPrune(benchmark::State& state) {
    MovingBoxes world;
    GeomScene scene;
    for (auto& box : world.boxes) scene.addShape(box);
    size_t pairs = 0;
    for (auto _ : state) {
        world.step();
        scene.updateBroadPhase();
        pairs = scene.pairs().size();
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(SweepAndPrune)->Unit(benchmark::kMicrosecond);

void BruteForce(benchmark::State& state) {
    MovingBoxes world;
    std::vector<std::pair<GeomShape*, GeomShape*>> pairs;
    Vector3 min[boxCount], max[boxCount];
    for (auto _ : state) {
        world.step();
        for (int i = 0; i < boxCount; ++i) world.boxes[i]->getAABB(min[i], max[i]);
        pairs.clear();
        for (int i = 0; i < boxCount; ++i)
            for (int j = i + 1; j < boxCount; ++j)
                if (min[i].x <= max[j].x && min[j].x <= max[i].x && min[i].y <= max[j].y &&
                    min[j].y <= max[i].y && min[i].z <= max[j].z && min[j].z <= max[i].z)
                    pairs.push_back({world.boxes[i].get(), world.boxes[j].get()});
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
}
BENCHMARK(BruteForce)->Unit(benchmark::kMicrosecond);

}  // namespace

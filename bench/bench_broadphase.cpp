#include "physics/GeomBox.h"
#include "physics/GeomScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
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

using Pair = std::pair<GeomShape*, GeomShape*>;

// Every overlapping pair of boxes by testing each against each.
void bruteForcePairs(const MovingBoxes& world, std::vector<Pair>& pairs) {
    std::array<Vector3, boxCount> min, max;
    for (int i = 0; i < boxCount; ++i) world.boxes[i]->getAABB(min[i], max[i]);
    pairs.clear();
    for (int i = 0; i < boxCount; ++i)
        for (int j = i + 1; j < boxCount; ++j)
            if (min[i].x <= max[j].x && min[j].x <= max[i].x && min[i].y <= max[j].y &&
                min[j].y <= max[i].y && min[i].z <= max[j].z && min[j].z <= max[i].z)
                pairs.push_back({world.boxes[i].get(), world.boxes[j].get()});
}

// The pairs in one order, each the lower address first; empty when a pair comes twice.
std::vector<Pair> normalised(std::vector<Pair> pairs) {
    for (Pair& pair : pairs)
        if (pair.second < pair.first) std::swap(pair.first, pair.second);
    std::sort(pairs.begin(), pairs.end());
    if (std::adjacent_find(pairs.begin(), pairs.end()) != pairs.end()) return {};
    return pairs;
}

// Each step moves the boxes once; the sweep and the brute-force pass then find the pairs of the
// same positions, each timed on its own. Outside the timing, both must have found the same pairs,
// each once.
void SweepAndPruneBesideBruteForce(benchmark::State& state) {
    MovingBoxes world;
    GeomScene scene;
    for (auto& box : world.boxes) scene.addShape(box);
    std::vector<Pair> bruteForce;
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> sweepTime{}, bruteForceTime{};
    size_t pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.step();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        scene.updateBroadPhase();
        const Clock::time_point swept = Clock::now();
        state.PauseTiming();
        bruteForcePairs(world, bruteForce);
        bruteForceTime += Clock::now() - swept;
        sweepTime += swept - start;
        const std::vector<Pair> found = normalised({scene.pairs().begin(), scene.pairs().end()});
        if (found.size() != scene.pairs().size() || found != normalised(bruteForce)) {
            state.SkipWithError("the sweep and the brute force found different pairs");
            break;
        }
        pairs += found.size();
        state.ResumeTiming();
    }
    const double steps = double(state.iterations());
    state.counters["pairs"] = double(pairs) / steps;
    state.counters["brute force us"] = 1e6 * bruteForceTime.count() / steps;
    // The sweep's time over the brute force's: below 1 when the sweep pays.
    state.counters["ratio"] = sweepTime.count() / bruteForceTime.count();
}
BENCHMARK(SweepAndPruneBesideBruteForce)->Unit(benchmark::kMicrosecond);

}  // namespace

/*
 * Both benchmarks take the same list of 200 volumes and run each volume against every mesh of one
 * shared city. One fills a new DrawQueue for each pair of volume and mesh; the other transforms
 * the triangles into the volume's frame, filters them and sorts what is left. City and volumes are
 * built once, on first use, and the fixed seed gives the same volumes in every run.
 */
#include "SampleCityMeshes.h"
#include "render/DrawQueue.h"
#include "render/GeoClipVol.h"
#include "render/GeoSrv.h"
#include "render/IGEO.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

// The triangles a point light's sphere and a shadow's capsule reach in the sample city, gathered
// by the draw queue's tree walk and by testing every triangle and sorting the result by
// (material, flags, stream), side by side.
namespace {

using City = SampleCityMeshes;

const City& city() {
    static const City instance;
    return instance;
}

const Vector3 eye{0, 20, -120};

// 200 point lights of 5 to 20 m and 200 shadows of 1 to 5 m along slanted lights, over the city.
const std::vector<std::unique_ptr<GeoClipVol>>& volumes(bool capsules) {
    // The first call builds both lists, whichever is asked for, and each starts from the same
    // seed.
    static const auto made = [](bool makeCapsules) {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> ground(-100, 100), height(0.5f, 30), unit(-1, 1);
        std::vector<std::unique_ptr<GeoClipVol>> list;
        for (int i = 0; i < 200; ++i) {
            const Vector3 centre{ground(random), height(random), ground(random)};
            if (makeCapsules) {
                auto capsule = std::make_unique<GeoClipCapsule>();
                // The y of -1 keeps the vector from being zero before it is normalised and bounds
                // the slant: with x and z both at 0.5 it is about 35 degrees from vertical.
                capsule->set(Vector3{unit(random) * 0.5f, -1, unit(random) * 0.5f}.normalized(),
                             centre, 1 + 2 * (unit(random) + 1));
                list.push_back(std::move(capsule));
            } else {
                auto sphere = std::make_unique<GeoClipSphere>();
                sphere->centre = centre;
                sphere->radius = 12.5f + 7.5f * unit(random);
                list.push_back(std::move(sphere));
            }
        }
        return list;
    };
    static const auto spheres = made(false), shadows = made(true);
    return capsules ? shadows : spheres;
}

// Every triangle tested, the reached ones sorted by their group's key.
size_t bruteForce(const IGEO& geometry, const GeoClipVol& volume,
                  std::vector<std::pair<DrawQueue::Key, int32_t>>& reached) {
    // Corners and eye are both taken into the volume's frame, so the side test and the touch test
    // below work in one space.
    const Transform toFrame = volume.getFrame().inverse();
    const Vector3 frameEye = eye * toFrame.matrix + toFrame.translation;
    reached.clear();
    for (int32_t t = 0; t < int32_t(geometry.header().triangleCount); ++t) {
        std::array<int32_t, 3> corners;
        const GeoPart& part = geometry.part(geometry.triangle(t, corners));
        if (!(part.flags & GeoPartFlags::drawn)) continue;
        GeoTriangleQuery inFrame;
        for (size_t k = 0; k < 3; ++k)
            inFrame[k] = geometry.position(corners[k]) * toFrame.matrix + toFrame.translation;
        // A single-sided triangle stays only if the eye is strictly on the side its normal points
        // to. For corners (0,0,0), (1,0,0), (0,1,0) the normal is +z: an eye at z = 5 keeps it,
        // one at z = -5 drops it. Edge-on and zero-area triangles give 0 and are dropped as well.
        if ((part.flags & GeoPartFlags::singleSided) &&
            !((inFrame[1] - inFrame[0]).cross(inFrame[2] - inFrame[0]).dot(frameEye - inFrame[0]) > 0))
            continue;
        if (volume.touchesTriangle(inFrame))
            reached.push_back({{part.material, part.flags, part.stream}, t});
    }
    // The stable sort leaves triangles with equal keys in ascending index order, as they were
    // pushed.
    std::stable_sort(reached.begin(), reached.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return reached.size();
}

void BM_DrawQueueBuild(benchmark::State& state) {
    const auto& list = volumes(state.range(0) != 0);
    for (auto _ : state) {
        size_t triangles = 0;
        for (const auto& volume : list)
            for (const auto& mesh : city().meshes) {
                DrawQueue queue;
                queue.addMesh(*mesh, Transform::identity, *volume, eye, GeoSrv::cullCounterClockwise);
                triangles += size_t(queue.triangleCount());
            }
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["volumes/s"] = benchmark::Counter(double(state.iterations() * list.size()),
                                                     benchmark::Counter::kIsRate);
}

void BM_DrawQueueBruteForce(benchmark::State& state) {
    const auto& list = volumes(state.range(0) != 0);
    // Shared by all calls: bruteForce clears it, but the capacity stays, so later calls seldom
    // allocate.
    std::vector<std::pair<DrawQueue::Key, int32_t>> reached;
    for (auto _ : state) {
        size_t triangles = 0;
        for (const auto& volume : list)
            for (const auto& mesh : city().meshes) triangles += bruteForce(*mesh, *volume, reached);
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["volumes/s"] = benchmark::Counter(double(state.iterations() * list.size()),
                                                     benchmark::Counter::kIsRate);
}

}  // namespace

// Argument 0: spheres, 1: capsules.
BENCHMARK(BM_DrawQueueBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawQueueBruteForce)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

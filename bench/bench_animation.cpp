/*
 * Three benchmarks share one animation, built on first use. The frame benchmark gives each
 * pedestrian its own copy and runs advance, evaluate and updateMatrices in that order every
 * iteration. The two curve benchmarks leave playback out: they step their own times through the
 * "run" clip and evaluate the definitions' curves directly, differing only in the segment index
 * they hand to each lookup.
 */
#include "builder/SampleAnimations.h"
#include "scene/ANIMATION.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// 100 pedestrians running: their frame (advance, evaluate, matrices), and the curve lookups of
// that frame with the cached segments beside a fresh binary search per curve.
namespace {

constexpr int copies = 100;
constexpr float frame = 1.0f / 60;

const ANIMATION& pedestrian() {
    static const ANIMATION animation("pedestrian", [] {
        JointDefinitions definitions;
        for (const IJoint& object : Builder::pedestrianObjects())
            definitions.push_back(std::make_shared<IJoint>(object));
        return definitions;
    }(), Builder::pedestrianClips());
    return animation;
}

std::vector<std::unique_ptr<ANIMATION>> runners() {
    std::vector<std::unique_ptr<ANIMATION>> all;
    for (int i = 0; i < copies; ++i) {
        all.push_back(std::make_unique<ANIMATION>(pedestrian()));
        all.back()->play("run");
        // Copy i starts i/60 s in, up to 1.65 s for copy 99, so the copies do not all evaluate the
        // same moment.
        all.back()->advance(frame * float(i));
    }
    return all;
}

void BM_PedestrianFrames(benchmark::State& state) {
    auto all = runners();
    for (auto _ : state)
        for (auto& animation : all) {
            animation->advance(frame);
            animation->evaluate();
            animation->updateMatrices();
            benchmark::DoNotOptimize(animation->getSkinMatrices().data());
        }
    state.SetItemsProcessed(state.iterations() * copies);
}
BENCHMARK(BM_PedestrianFrames);

// Every curve of every copy at its copy's time, one frame after another.
template <bool cached>
void curveLookups(benchmark::State& state) {
    const JointDefinitions& objects = pedestrian().definitions();
    bool found = false;
    const IAnim::Clip& run = pedestrian().getClip("run", found);
    size_t curves = 0;
    for (const auto& object : objects) curves += object->curves.size();
    // Copy i owns the slots from i * curves up to (i + 1) * curves, in the order the loops below
    // visit the curves.
    std::vector<int32_t> segments(copies * curves, 0);
    std::vector<float> times(copies);
    for (int i = 0; i < copies; ++i) times[size_t(i)] = run.start + frame * float(i);
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < copies; ++i) {
            float& t = times[size_t(i)];
            // Passing the end restarts the clip and drops the overshoot. A copy whose first offset
            // already lies past the end goes to the start here too.
            t = t + frame > run.end ? run.start : t + frame;
            int32_t* segment = &segments[size_t(i) * curves];
            for (const auto& object : objects)
                for (const Curve& curve : object->curves) {
                    // Reset for every curve, so no lookup starts from an earlier result.
                    int32_t fresh = -1;
                    sum += curve.evaluate(cached ? *segment++ : fresh, t);
                }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * copies);
}

void BM_CurvesCachedSegments(benchmark::State& state) { curveLookups<true>(state); }
void BM_CurvesFreshSearch(benchmark::State& state) { curveLookups<false>(state); }
BENCHMARK(BM_CurvesCachedSegments);
BENCHMARK(BM_CurvesFreshSearch);

}  // namespace

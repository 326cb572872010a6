/*
 * Each benchmark builds its own system through one shared setup function, so none starts from
 * particles another has moved. The hand-written loops take copies of the particles or of their
 * sort keys and run plain code on them, which makes their item rates comparable with the system's.
 * Setup runs outside the timed loops, and the items counted are particles, so the reported rate is
 * particles per second.
 */
#include "scene/ParticleSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

// 10,000 live particles of one emitter under gravity and drag with size and opacity curves: the
// system's update beside a bare loop of the same integration and forces on the same records, and
// the back-to-front sort beside std::sort on the same keys.
namespace {

constexpr int32_t liveCount = 10000;
constexpr float frame = 1.0f / 60;

Base::RCRef<ParticleSystem> fullSystem() {
    Base::RCRef<ParticleSystem> system(new ParticleSystem);
    system->maxParticles = liveCount;
    // A frame of 1/60, about 0.0167, stays below this limit, which lets the bare loop stand in for
    // an update with one step per frame.
    system->maxStep = 0.02f;
    Base::RCRef<OmniEmitter> emitter(new OmniEmitter);
    emitter->params[0] = 1e6f;     // fills the array at once, then keeps asking
    emitter->params[2] = 3;        // speed
    emitter->params[3] = 1;
    emitter->params[4] = 1000;     // nobody dies
    emitter->params[8] = 1;        // mass
    emitter->params[10] = 1;       // density
    emitter->params[12] = 0.5f;    // size
    emitter->params[18] = 1;       // opacity
    system->emitters.push_back({Base::Name("e"), emitter});
    Base::RCRef<GravityField> gravity(new GravityField);
    gravity->strength = 9.8f;
    gravity->direction = {0, -1, 0};
    Base::RCRef<DragField> drag(new DragField);
    drag->drag = 0.3f;
    system->fields = {{Base::Name("drag"), drag}, {Base::Name("gravity"), gravity}};
    ParticleCurve grow;
    grow.mode = ParticleCurve::Multiply;
    grow.keys = {{0, 1}, {1, 3}};
    system->attributeCurves[::Particle::Size] = grow;
    // The copy carries the Multiply mode over; only the keys are replaced.
    ParticleCurve fade = grow;
    fade.keys = {{0, 1}, {1, 0}};
    system->attributeCurves[::Particle::Opacity] = fade;
    system->reset();
    // This first update does the filling, so callers can read the count and copy the particles
    // straight away.
    system->update(frame, {});
    return system;
}

void BM_SystemUpdate(benchmark::State& state) {
    auto system = fullSystem();
    for (auto _ : state) system->update(frame, {0, 0, -20});
    state.SetItemsProcessed(state.iterations() * system->getParticleCount());
}
BENCHMARK(BM_SystemUpdate);

// The same sub-step written out: gravity and drag inline, the same curves, then the same sort.
void BM_BareLoop(benchmark::State& state) {
    auto system = fullSystem();
    std::vector<::Particle> particles(system->getParticles(), system->getParticles() + system->getParticleCount());
    std::vector<int32_t> order(particles.size());
    // A reference into the system, which must therefore outlive the loop.
    const auto& curves = system->attributeCurves;
    float time = 0;
    const Vector3 eye{0, 0, -20};
    for (auto _ : state) {
        const float h = frame, end = time + h;
        for (::Particle& p : particles) {
            // The floor keeps the division by mass below finite for a massless particle.
            const float m = std::max(p.current[::Particle::Mass], 0.001f);
            // Gravity is scaled by mass and drag is not: at mass 2 the division leaves gravity at
            // -9.8 but halves the drag to -0.15 of the velocity.
            const Vector3 force = Vector3{0, -9.8f * m, 0} + p.velocity * -0.3f;
            const Vector3 a = force / m;
            // Position moves first because it needs the velocity from the start of the step. From
            // rest under gravity alone, one frame adds -9.8 / 7200, about -0.0014, to y.
            p.position = p.position + p.velocity * h + a * (h * h / 2);
            p.velocity = p.velocity + a * h;
            p.spin += p.current[::Particle::SpinRate] * h;
        }
        for (::Particle& p : particles) {
            const float age = (end - p.birth) / p.lifetime;
            // Values are worked out from base, not from the previous current, so a multiplying
            // curve does not compound from frame to frame.
            for (int32_t i = 0; i < ::Particle::valueCount; ++i)
                p.current[i] = curves[size_t(i)].evaluate(age, p.base[i]);
        }
        for (size_t i = 0; i < particles.size(); ++i) {
            const Vector3 d = particles[i].position - eye;
            // The squared distance orders particles as the distance would, without a root: a
            // particle at the origin gets 400.
            particles[i].cameraDistance = d.dot(d);
        }
        // Refilling the indices makes every sort start from array order instead of the last
        // result.
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
            return particles[size_t(x)].cameraDistance > particles[size_t(y)].cameraDistance;
        });
        time = end;
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(particles.size()));
}
BENCHMARK(BM_BareLoop);

void BM_BackToFrontSort(benchmark::State& state) {
    auto system = fullSystem();
    // Half a second of motion before the timed sort.
    for (int i = 0; i < 30; ++i) system->update(frame, {});
    for (auto _ : state) system->sortBackToFront({1, 2, -20});
    state.SetItemsProcessed(state.iterations() * system->getParticleCount());
}
BENCHMARK(BM_BackToFrontSort);

void BM_StdSortSameKeys(benchmark::State& state) {
    auto system = fullSystem();
    for (int i = 0; i < 30; ++i) system->update(frame, {});
    // Sorted for the same eye as in the benchmark above before the keys are copied, so both order
    // the same distances.
    system->sortBackToFront({1, 2, -20});
    std::vector<float> keys;
    for (int32_t i = 0; i < system->getParticleCount(); ++i) keys.push_back(system->getParticles()[i].cameraDistance);
    std::vector<int32_t> order(keys.size());
    for (auto _ : state) {
        // Without this refill, every pass after the first would sort indices already in order.
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return keys[size_t(a)] > keys[size_t(b)]; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_StdSortSameKeys);

}  // namespace

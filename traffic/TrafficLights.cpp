/*
 * Runs the light controllers on a timer and passes their state on by two routes. A controller's
 * Update turns phase and timer into a state number per phase, and on a change writes the matching
 * lamp pattern to the lights listed there. A signal's Update reads the controller directly and
 * opens or closes its graph node, so it has to run after the controller to follow the same step.
 * The registry owns the lights and answers searches by name or place.
 */
#include "traffic/TrafficLights.h"

#include "core/base/Transform.h"
#include "core/base/Utf8.h"
#include "traffic/RoadGraph.h"
#include "traffic/Structure.h"

#include <cmath>

namespace Traffic {

using Base::Errors::Simple;

std::string lightNameText(const std::u16string& name) {
    return Base::utf8FromUtf16(name);
}

namespace {

// The ground-plane (x, z) part of a vector, normalised; zero stays zero.
Vector3 groundDirection(const Vector3& v) {
    const Vector3 flat{v.x, 0, v.z};
    const float length = flat.length();
    return length > 0 ? flat * (1 / length) : flat;
}

}  // namespace

void SemaphorHost::Setup(float phaseTime_, float transitionTime_) {
    phaseCount = 2;
    phaseTime = phaseTime_;
    transitionTime = transitionTime_;
    // The tail of the green that reports state 3: a 10 s phase is in state 2 until 8.5 s, a 2 s
    // phase until 1 s.
    blinkTime = phaseTime > 3.0f ? 1.5f : phaseTime * 0.5f;
    previousStates.assign(size_t(phaseCount), 0);
    states.assign(size_t(phaseCount), 0);
}

int32_t SemaphorHost::PhaseState(int32_t k) const {
    if (k < 1 || k > phaseCount) throw Simple("wrong semaphor order #" + std::to_string(k));
    // A phase that is not current is 4 during a transition and 0 otherwise, while the current one
    // goes through 1, 2 and 3.
    if (k != currentPhase) return inTransition ? 4 : 0;
    if (inTransition) return 1;
    return timer < phaseTime - blinkTime ? 2 : 3;
}

void SemaphorHost::Update(float dt) {
    // Taken before the timer moves, so the last loop can tell which phases this step changed and
    // leave the other lights alone.
    for (int32_t k = 1; k <= phaseCount; ++k) previousStates[size_t(k - 1)] = PhaseState(k);
    timer += dt;
    if (!inTransition) {
        if (timer > phaseTime) {
            // The remainder is kept so the cycle does not drift: a 10 s phase left at 10.02 starts
            // its transition at 0.02.
            timer -= phaseTime;
            // Phases count from 1, so with two of them 1 gives 2 and 2 gives 1.
            currentPhase = currentPhase % phaseCount + 1;
            inTransition = true;
        }
    } else if (timer > transitionTime) {
        timer -= transitionTime;
        inTransition = false;
    }
    for (int32_t k = 1; k <= phaseCount; ++k) {
        const int32_t state = PhaseState(k);
        states[size_t(k - 1)] = state;
        if (state == previousStates[size_t(k - 1)]) continue;
        const auto listed = lightsByPhase.find(k);
        if (listed == lightsByPhase.end()) continue;
        for (TrafficLight* light : listed->second) {
            LampPattern(state, light->lamps);
            light->Update();
        }
    }
}

void SemaphorHost::AddAgent(const TrafficLightRegistry& registry, const std::u16string& name,
                            SemaphorHost& host, int32_t phase) {
    try {
        TrafficLight* light = registry.FindByName(name);
        if (!light) throw Simple("no light named " + lightNameText(name));
        host.lightsByPhase[phase].push_back(light);
    } catch (const Base::Errors::Unknown& failure) {
        throw Simple("SemaphorHost::AddAgent() failed: " + failure.message());
    }
}

void LampPattern(int32_t state, LampValues& lamps) {
    static constexpr int32_t patterns[5][3] = {
        {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}};
    if (state < 0 || state > 4) return;
    lamps.red = patterns[state][0];
    lamps.yellow = patterns[state][1];
    lamps.green = patterns[state][2];
    lamps.spare[0] = lamps.spare[1] = 0;
}

void Semaphor::Setup(int32_t phase_, int32_t axisId, SemaphorHost* host_) {
    if (phase_ == 0) throw Simple("Semaphor::Setup() failed: hostId cant be zero");
    phase = phase_;
    axis.id = axisId;
    host = host_;
}

void Semaphor::Update(Structure& structure) {
    if (!host) throw Simple("Semaphor::Update() failed: no host");
    // During a transition no phase is green, so the signals of this controller close their nodes
    // before the next phase opens its own.
    const bool green = !host->inTransition && host->currentPhase == phase;
    lamps = {int32_t(!green), 0, int32_t(green)};
    if (!axis.item) axis.Bind(structure.axes);
    if (!axis.item || !axis.item->node)
        throw Simple("internal error: semaphor node has no axis.");
    GraphNode& node = *axis.item->node;
    if (node.open != green) node.open = green;
}

TrafficLight* TrafficLightRegistry::FindByName(const std::u16string& name) const {
    const auto found = lights.find(name);
    return found != lights.end() ? found->second : nullptr;
}

FoundLight TrafficLightRegistry::FindNearest(const Vector3& position) const {
    FoundLight nearest;
    for (const auto& [name, light] : lights) {
        const ::Transform* placement = light->placement();
        if (!placement) continue;
        const Vector3 offset = placement->translation - position;
        const float distance = std::hypot(offset.x, offset.z);
        if (distance < nearest.distance) nearest = {light, distance};
    }
    return nearest;
}

FoundLight TrafficLightRegistry::FindAhead(const Vector3& position, const Vector3& direction,
                                           float minCos, std::u16string& outName) const {
    const Vector3 d = groundDirection(direction);
    FoundLight ahead;
    for (const auto& [name, light] : lights) {
        const ::Transform* placement = light->placement();
        if (!placement) continue;
        const Vector3 facing = groundDirection(placement->matrix.row(2));
        // The light's third matrix row must point along the search direction, within the angle
        // whose cosine is minCos. A zero direction gives 0 here and passes only when minCos is 0
        // or less.
        if (facing.dot(d) < minCos) continue;
        const Vector3 offset = placement->translation - position;
        const Vector3 v{offset.x, 0, offset.z};
        if (v.dot(d) < 0) continue;
        const float distance = v.length();
        // Distance is straight-line on the ground: 3 m ahead and 4 m aside counts as 5. When no
        // light qualifies, outName keeps its old value.
        if (distance < ahead.distance) {
            ahead = {light, distance};
            outName = name;
        }
    }
    return ahead;
}

TrafficLight& TrafficLightRegistry::own(std::unique_ptr<TrafficLight> light) {
    // The light keeps its heap address when the container grows, so plain pointers to it in the
    // name and phase lists stay valid.
    owned_.push_back(std::move(light));
    return *owned_.back();
}

void FillTrafficLightTable(TrafficLightRegistry& registry) {
    const std::vector<TrafficLightRecord>& records = registry.structure->lightTable;
    registry.table.insert(registry.table.end(), records.begin(), records.end());
}

}  // namespace Traffic

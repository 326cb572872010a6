#include "traffic/TrafficLights.h"

#include "traffic/Structure.h"

namespace Traffic {

void SemaphorHost::Setup(float phaseTime_, float transitionTime_) {
    phaseCount = 2;
    phaseTime = phaseTime_;
    transitionTime = transitionTime_;
    blinkTime = phaseTime > 3.0f ? 1.5f : phaseTime * 0.5f;
    previousStates.assign(size_t(phaseCount), 0);
    states.assign(size_t(phaseCount), 0);
}

void Semaphor::Setup(int32_t phase_, int32_t axisId, SemaphorHost* host_) {
    if (phase_ == 0) throw Base::Errors::Simple("Semaphor::Setup() failed: hostId cant be zero");
    phase = phase_;
    axis.id = axisId;
    host = host_;
}

TrafficLight* TrafficLightRegistry::FindByName(const std::u16string& name) const {
    const auto found = lights.find(name);
    return found != lights.end() ? found->second : nullptr;
}

void FillTrafficLightTable(TrafficLightRegistry& registry) {
    const std::vector<TrafficLightRecord>& records = registry.structure->lightTable;
    registry.table.insert(registry.table.end(), records.begin(), records.end());
}

}  // namespace Traffic

#include "traffic/TrafficSharedState.h"

#include <memory>

namespace {

std::unique_ptr<TrafficSharedState>& shared() {
    static std::unique_ptr<TrafficSharedState> state = std::make_unique<TrafficSharedState>();
    return state;
}

}  // namespace

TrafficSharedState& TrafficSharedState::instance() {
    return *shared();
}

void TrafficSharedState::reset() {
    shared() = std::make_unique<TrafficSharedState>();
}

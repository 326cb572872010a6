/*
 * Holds the process's one traffic state, made on first use; reset replaces the whole object, so
 * references taken from instance() before it dangle afterwards.
 */
#include "traffic/TrafficSharedState.h"

#include "car/CarCamera.h"

#include <memory>

namespace {

std::unique_ptr<TrafficSharedState>& shared() {
    static std::unique_ptr<TrafficSharedState> state = std::make_unique<TrafficSharedState>();
    return state;
}

}  // namespace

TrafficSharedState::TrafficSharedState() = default;
TrafficSharedState::~TrafficSharedState() = default;

TrafficSharedState& TrafficSharedState::instance() {
    return *shared();
}

void TrafficSharedState::reset() {
    shared() = std::make_unique<TrafficSharedState>();
}

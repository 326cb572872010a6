/*
 * Keeps one CarSharedState, made on first use; reset puts a fresh one in its place, so no
 * reference from instance may be held across it.
 */
#include "car/CarSharedState.h"

#include "car/Car.h"
#include "core/entity/HEntity.h"

#include <memory>

namespace {

std::unique_ptr<CarSharedState>& shared() {
    static std::unique_ptr<CarSharedState> state = std::make_unique<CarSharedState>();
    return state;
}

}  // namespace

CarSharedState::CarSharedState() = default;
CarSharedState::~CarSharedState() = default;

CarSharedState& CarSharedState::instance() {
    return *shared();
}

void CarSharedState::reset() {
    shared() = std::make_unique<CarSharedState>();
}

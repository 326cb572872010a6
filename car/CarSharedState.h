#pragma once

#include "car/CarMotion.h"
#include "core/base/RCObject.h"

#include <cstdint>

class Car;
class HEntity;

// The values of the car's catalogue record that its damage reads and lowers: its condition (1
// intact, never below 0), the impact severity that damages it, and whether it is the catalogue's
// first car, whose hits cost less.
struct CarCatalogueValues {
    float condition = 1.0f;
    float damageThreshold = 0.3f;
    bool firstCar = true;
};

// The skid-mark image's columns: the width of one, and where surface 0 and surface 1 start.
struct WheelTraceColumns {
    float width = 0.5f;
    float offset[2] = {0, 0.5f};
};

// What every car shares for the whole run. Tests start afresh with reset.
struct CarSharedState {
    CarSharedState();
    CarSharedState(const CarSharedState&) = delete;
    CarSharedState& operator=(const CarSharedState&) = delete;
    ~CarSharedState();

    // The engine group that plays: -1 none yet, 0 off the throttle, 1 on it.
    int32_t engineSoundMode = -1;
    // Skid-mark segments laid with some opacity; only grows.
    float driftCounter = 0;
    WheelTraceColumns traceColumns;
    // The bound car's catalogue record, or the stand-in while no car is bound.
    CarCatalogueValues* catalogue = &standInCatalogue;
    CarCatalogueValues standInCatalogue;
    CarMotionOutput motion;
    // The player's car, which the game binds; null while none is.
    Base::RCRef<Car> playerCar;
    // The pedestrian riding in the player's car; null while none does.
    Base::RCRef<HEntity> currentPassenger;

    static CarSharedState& instance();
    static void reset();
};

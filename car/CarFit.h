#pragma once

#include "core/base/Extents.h"
#include "core/base/Vector3.h"

#include <array>

class CarChassis;

// Where a car's centre of mass lies in its scene and the axle geometry measured from it.
struct CarFit {
    Vector3 centre;
    float frontTrack = 0, frontHubHeight = 0, frontAxleDistance = 0;
    float rearTrack = 0, rearHubHeight = 0, rearAxleDistance = 0;

    // From the scene's bounds and its wheel places (front left, front right, rear left, rear
    // right) in the root frame: the centre of mass comHeight above the bottom of the bounds,
    // midway across, between the axles by the two loads, whose sum is positive.
    static CarFit measure(const Extents& bounds, const std::array<Vector3, 4>& wheels,
                          float comHeight, float frontLoad, float rearLoad);
    // Tracks, hub heights, axle distances and wheelbase into the model's chassis.
    void applyTo(CarChassis& chassis) const;
};

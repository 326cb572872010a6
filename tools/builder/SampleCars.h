#pragma once

#include "core/base/Vector3.h"
#include "formats/ParamTreeWriter.h"

#include <array>
#include <string>
#include <vector>

namespace Builder {

// One car of the sample catalogue, in car body coordinates (x right, y up, z forward) with the
// origin at the centre of mass.
struct SampleCar {
    std::string name;
    Vector3 bodySize;    // full width, height and length of the body box, m
    Vector3 bodyCentre;  // centre of the body box, m
    // Wheel centres at rest: front left, front right, rear left, rear right, m.
    std::array<Vector3, 4> wheels;
    float wheelRadius;   // m
    float comHeight;     // m of the centre of mass above the ground
    float frontWeight;   // share of the weight on the front axle
    // Every parameter of the car model, as the "phys" property carries it.
    ParamTreeEntry phys;
};

// "hatch", "limo", "sedan", "compact", "offroad", "roadster", "micro".
const std::vector<SampleCar>& sampleCars();

}  // namespace Builder

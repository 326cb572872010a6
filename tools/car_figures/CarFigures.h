#pragma once

#include "builder/SampleCars.h"

#include <optional>

// What a car does on a flat road, measured by driving it there in the physics world.
struct CarFigures {
    std::optional<float> zeroToHundred;    // s; none when the car never reaches 100 km/h
    float topSpeed = 0;                    // km/h
    std::optional<float> brakingDistance;  // m from 100 km/h; none without a start or a stop
    float turningCircle = 0;               // m
};

// The four figures of a sample car, each from a run of its own on a flat plane.
CarFigures measureCarFigures(const Builder::SampleCar& car);

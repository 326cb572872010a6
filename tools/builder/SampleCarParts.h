#pragma once

#include "builder/SampleCars.h"
#include "formats/AgmWriter.h"
#include "formats/PackWriter.h"

#include <cstdint>

namespace Builder {

// A wheel of the car about the x axis: the tyre, dark, of the car's tyre size, and on both faces
// a light rim with spokes.
Formats::AgmMeshDesc carWheelMesh(const SampleCar& car);

// Driver 0, 1 or 2 sitting in the car, the hip at the origin and facing forward (z): a simple
// figure in clothes of its own, sized to the car's cabin.
Formats::AgmMeshDesc driverMesh(const SampleCar& car, int32_t driver);

// Figure 0, 1 or 2 of the drivers standing, the feet at the origin and facing forward (z), in the
// same clothes as the driver of that number: the figures of the garage's showroom.
Formats::AgmMeshDesc standingFigureMesh(int32_t figure);

// The images of the tyres, the rims and the drivers, for the global context's pack.
void addCarPartImages(Formats::PackWriter& pack);

}  // namespace Builder

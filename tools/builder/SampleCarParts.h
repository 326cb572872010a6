#pragma once

#include "builder/CarBodyProfile.h"
#include "builder/MeshParts.h"
#include "builder/SampleCars.h"
#include "formats/AgmWriter.h"
#include "formats/PackWriter.h"

#include <cstdint>
#include <vector>

namespace Builder {

// A wheel of the car about the x axis: the tyre, dark, of the car's tyre size, and on both faces
// a light rim with spokes; textured by the images "carTyre" and "carRim".
struct WheelTriangles {
    std::vector<MeshTriangle> tyre, rim;
};
WheelTriangles carWheel(const SampleCar& car, BodyDetail detail);
// The fine wheel as a mesh of the parts "Wheel" "tyre" and "Wheel" "rim".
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

#pragma once

#include "builder/SampleCars.h"
#include "formats/AgmWriter.h"
#include "formats/PackWriter.h"

#include <string>

namespace Builder {

// The body's materials in their order in the mesh: the paint, then glass, dark trim, the lamps
// and the taxi sign, each with an image of its own. The paint and the glass mirror the street.
inline constexpr const char* bodyMaterialNames[] = {"paint",    "glass",    "trim",
                                                    "headLamp", "tailLamp", "taxiSign"};

// The body of the car shaped as a car of its kind: bonnet, cabin with its glass, boot, bumpers,
// head and tail lamps, the taxi sign on the roof, and wheel arches that keep the wheels in sight
// through all their travel.
// The paint is the image of that name (without "im\"). The bumpers are the damage zones "front"
// and "rear", the sides between their foot and the belt line "left" and "right": each a piece
// "Def" at the levels "dmg_0" to "dmg_2" (flat, dented, crushed; only level 0 drawn). The front
// has a hidden variant 1, its bumper standing 3 cm further out. The rest is the plain part
// "Body", one for each material.
Formats::AgmMeshDesc carBodyWithZones(const SampleCar& car, const std::string& paint);

// The car as it is seen from afar, in one mesh in the body mesh's frame: the body cut coarsely,
// its sides and bumpers undented and without the taxi sign, as the plain parts "Body" of the
// body's materials, and its four wheels, coarse too, at their hubs as the parts "Wheel" "tyre"
// and "Wheel" "rim".
Formats::AgmMeshDesc farCarMesh(const SampleCar& car, const std::string& paint);

// The images of the glass, the trim, the lamps and the taxi sign, for the global context's pack.
void addCarBodyImages(Formats::PackWriter& pack);

}  // namespace Builder

#pragma once

#include "formats/AgmWriter.h"

#include <array>

namespace Builder {

// A car body box of that size, textured by one of the city's images and tinted: its top and
// bottom are one plain part, its four sides the damage zones "front", "rear", "left" and
// "right", each a piece "Def" at the levels "dmg_0" to "dmg_2" (flat, dented, crushed; only
// level 0 drawn). The front has a hidden variant 1, a flat face standing 3 cm out.
Formats::AgmMeshDesc carBodyWithZones(const Vector3& size, const char* texture,
                                      std::array<float, 3> colour);

}  // namespace Builder

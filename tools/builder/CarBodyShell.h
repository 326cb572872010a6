#pragma once

#include "builder/CarBodyProfile.h"
#include "builder/MeshParts.h"

#include <array>
#include <vector>

namespace Builder {

using SurfaceTriangles = std::array<std::vector<MeshTriangle>, surfaceCount>;

// The body's surfaces that never dent, by what they are made of: the underside, the arches'
// liners and the dark strip along the foot of the sides, the bonnet, the cabin with its windows
// and roof, the boot, the ends with their lamps and grille, the taxi sign.
SurfaceTriangles bodyPanels(const BodyProfile& body);

// The outside of the body as it is seen from afar, the sides and bumpers undented among the
// other panels: no underside, no inner walls to the arches, no cabin inside and no taxi sign.
SurfaceTriangles outerPanels(const BodyProfile& body);

// The side of the body between the dark strip along its foot and the belt line, on the left
// (x < 0) or the right, its middle between the arches pushed in by the dent (m).
std::vector<MeshTriangle> sidePanel(const BodyProfile& body, bool left, float dent);

// The bumper across the front or the rear end and round its corners, its middle pushed in by the
// dent (m) and the whole of it moved out along the length by `out` (m).
std::vector<MeshTriangle> bumper(const BodyProfile& body, bool front, float dent, float out);

}  // namespace Builder

#pragma once

#include "core/base/Vector3.h"
#include "formats/PackWriter.h"

#include <array>
#include <cstdint>
#include <span>

namespace Formats {

// The query tree of a mesh, as the units the ".agm" file stores after its unit count. Each node
// splits space by a plane whose dominant normal component is +-1; the triangles lying in the
// plane (at most 14, so that a node fits the three units a sibling may follow it by) stay at the
// node, the others go to the side they lie on, and a triangle crossing the plane goes to both.
// Space that the triangles reach over more than a few metres is first halved by axis-aligned
// planes, so that the triangles a node keeps lie near each other. Triangles of no area are left
// out: nothing can meet them. No units for a mesh without triangles.
Bytes buildQueryTree(std::span<const Vector3> positions,
                     std::span<const std::array<uint32_t, 3>> triangles);

}  // namespace Formats

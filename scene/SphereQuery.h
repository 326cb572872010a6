#pragma once

#include "core/base/Vector3.h"
#include "render/IGEO.h"

#include <vector>

namespace Node {

// A triangle query over the meshes of a subtree: the world sphere, at most 16 clip planes (each
// keeps its negative side) and the collector the meshes hand their triangles to.
struct SphereQuery {
    Vector3 centre;
    float radius = 0;
    std::vector<GeoPlane> planes;
    GeoTriangleCallback collector;
};

}  // namespace Node

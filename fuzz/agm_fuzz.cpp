// An ".agm" mesh as a level pack's geometry entry reads it, then the casts, sphere query, tree
// walk and draw that collision and drawing run on what was accepted.
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "render/MemoryGeoService.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<IGEO> geometry;
    try {
        aimstream in(data, int32_t(size));
        geometry = readMemoryGeometry(in, "city\\fuzz.agm");
    } catch (const Base::Errors::Unknown&) {
        return 0;
    }
    geometry->rayCast(GeoPoint{-50, 20, -40}, GeoPoint{60, -10, 30});
    GeoRayHit hit;
    geometry->rayTriangle(hit);
    const GeoPlane below{{0, 1, 0}, 10};
    geometry->queryTriangles({1, 2, 3}, 25, std::span(&below, 1), {}, {},
                             [](const float*, int32_t, uint32_t) { return true; }, true);
    std::vector<int32_t> triangles;
    geometry->walkTree(
        [&](const GeoPlane&, int32_t node) {
            geometry->nodeTriangles(node, triangles);
            return IGEO::visitNonNegative | IGEO::visitNegative;
        },
        true);
    geometry->drawParts({}, {}, {0, 5, 0});
    return 0;
}

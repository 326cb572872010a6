/*
 * Works out how much of the sky each vertex of a mesh sees past the city's boxes, and packs such
 * shares as an image one pixel high. The plan is first turned into boxes, either one per building
 * or one per block; a fixed fan of rays from each vertex is then tested against them and the
 * ground. Shares are listed stream by stream in vertex order, and pixel v holds share v, so that
 * order ties a colour to its vertex.
 */
#include "builder/CitySkyLight.h"

#include "builder/CityMesh.h"
#include "builder/LevelTechniques.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "render/IMAGE.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Builder {

namespace {

constexpr int32_t rayCount = 64;
// Rays start this far off the surface, clear of its own faces.
constexpr float rayLift = 0.02f;

// Directions over the hemisphere about +z, denser towards its pole as a uniform sky's light
// reaches a face: a spiral of equal shares of that light.
const std::array<Vector3, rayCount>& hemisphere() {
    static const std::array<Vector3, rayCount> directions = [] {
        std::array<Vector3, rayCount> out;
        // This is the golden angle, about 137.5 degrees, which keeps successive rays from lining
        // up in spokes.
        const float turn = std::numbers::pi_v<float> * (3 - std::sqrt(5.0f));
        for (int32_t i = 0; i < rayCount; ++i) {
            // Evenly spaced squares of r give each ray an equal area of the disc below the
            // hemisphere, so skyShare can take a plain average without weighting by slope. The
            // half keeps r under 1: z falls from about 0.996 for the first ray to 0.088 for the
            // last.
            const float r = std::sqrt((float(i) + 0.5f) / float(rayCount));
            const float angle = turn * float(i);
            out[size_t(i)] = {r * std::cos(angle), r * std::sin(angle), std::sqrt(1 - r * r)};
        }
        return out;
    }();
    return directions;
}

float component(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// How far the ray runs before it enters the box, skyShadowReach when it does not within that.
// A ray from the box's surface into it enters at once; one leaving it does not enter.
float distanceInto(const SolidBox& box, const Vector3& origin, const Vector3& direction) {
    // The direction must be a unit vector for these to be distances. Each axis narrows the stretch
    // in which the ray is between the box's two planes.
    float enter = 0, leave = skyShadowReach;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = component(origin, axis), d = component(direction, axis);
        const float low = component(box.min, axis), high = component(box.max, axis);
        // A ray parallel to these planes never crosses them, and dividing by zero could give NaN;
        // it either misses the box or is unrestricted on this axis.
        if (d == 0) {
            if (o < low || o > high) return skyShadowReach;
            continue;
        }
        const float t1 = (low - o) / d, t2 = (high - o) / d;
        enter = std::max(enter, std::min(t1, t2));
        leave = std::min(leave, std::max(t1, t2));
        // The second test drops boxes behind the ray and a ray leaving the face it starts on,
        // where both distances are 0.
        if (enter > leave || leave <= 0) return skyShadowReach;
    }
    return enter;
}

bool withinReach(const SolidBox& box, const Vector3& p) {
    float squared = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float v = component(p, axis);
        // This is zero where the point lies between the box's sides, so the sum is the squared
        // distance to the nearest point of the box: 3 off in x and 4 in z give 25.
        const float outside = std::max({component(box.min, axis) - v, 0.0f,
                                        v - component(box.max, axis)});
        squared += outside * outside;
    }
    return squared < skyShadowReach * skyShadowReach;
}

float skyShare(const Vector3& position, const Vector3& normal,
               const std::vector<SolidBox>& solids) {
    const Vector3 n = normal.normalized();
    // The helper axis changes for normals near vertical, since a cross product with a nearly
    // parallel vector is close to zero and has no reliable direction.
    const Vector3 tangent =
        (std::fabs(n.y) < 0.9f ? Vector3::unitY : Vector3::unitX).cross(n).normalized();
    const Vector3 bitangent = n.cross(tangent);
    const Vector3 origin = position + n * rayLift;
    std::vector<const SolidBox*> near;
    for (const SolidBox& box : solids)
        if (withinReach(box, origin)) near.push_back(&box);
    float hidden = 0;
    for (const Vector3& local : hemisphere()) {
        const Vector3 direction = tangent * local.x + bitangent * local.y + n * local.z;
        // The ground at 0 blocks downward rays too: from a height of 2, a slope of -0.5 reaches it
        // after 4.
        float distance = direction.y < 0 ? std::min(-origin.y / direction.y, skyShadowReach)
                                         : skyShadowReach;
        for (const SolidBox* box : near)
            distance = std::min(distance, distanceInto(*box, origin, direction));
        // A near hit hides more than a far one: the whole ray at distance 0, half of it at half
        // the reach, nothing at the full reach.
        hidden += 1 - distance / skyShadowReach;
    }
    return 1 - hidden / float(rayCount);
}

Formats::Bytes oneRowImage(const std::string& name, const std::vector<float>& shares,
                           bool shaderModel2) {
    MemoryImageService service;
    const int32_t format = shaderModel2 ? ImageFormat::afrfgfbf : ImageFormat::a8r8g8b8;
    RIMAGE image(service, name, int32_t(shares.size()), 1, format, 1, 1);
    const float level = float(skyLevel & 0xff) / 255;
    for (size_t v = 0; v < shares.size(); ++v) {
        const float s = shares[v];
        image.setPixel(shaderModel2 ? Color{1, skyLight[0] * s, skyLight[1] * s, skyLight[2] * s}
                                    : Color{1, level * s, level * s, level * s},
                       int32_t(v), 0);
    }
    image.save(false, 1);
    return service.files.at(name + ".atx");
}

}  // namespace

std::vector<SolidBox> buildingSolids(const CityPlan& plan) {
    std::vector<SolidBox> solids;
    for (const CityBlock& block : plan.blocks) {
        const GroundRect& b = block.bounds;
        // The block's slab makes the kerb cast its shade too. Buildings overlap it from the ground
        // up, which does no harm because the nearest hit counts.
        solids.push_back({{b.minX, 0, b.minZ}, {b.maxX, CityPlan::kerbHeight, b.maxZ}});
        for (const CityBuilding& building : block.buildings) {
            const GroundRect& f = building.footprint;
            solids.push_back({{f.minX, 0, f.minZ}, {f.maxX, building.height, f.maxZ}});
        }
    }
    return solids;
}

std::vector<SolidBox> blockSolids(const CityPlan& plan) {
    std::vector<SolidBox> solids;
    for (const CityBlock& block : plan.blocks) {
        const GroundRect& b = block.bounds;
        solids.push_back({{b.minX, 0, b.minZ}, {b.maxX, blockBoxTop(block), b.maxZ}});
    }
    return solids;
}

std::vector<float> skyShares(const Formats::AgmMeshDesc& mesh,
                             const std::vector<SolidBox>& solids) {
    std::vector<float> shares;
    for (const Formats::AgmStreamDesc& stream : mesh.streams) {
        const GeoVertexLayout layout(stream.format);
        for (size_t v = 0; v < stream.positions.size(); ++v) {
            // Vertices of a format without normals are treated as facing straight up.
            float normal[3] = {0, 1, 0};
            if (layout.normal >= 0)
                std::memcpy(normal,
                            stream.data.data() + v * size_t(layout.stride) + size_t(layout.normal),
                            sizeof normal);
            shares.push_back(
                skyShare(stream.positions[v], {normal[0], normal[1], normal[2]}, solids));
        }
    }
    return shares;
}

void addSkyLightColours(Formats::PackWriter& pack, const std::string& instanceFolder,
                        const std::string& colourName,
                        const std::function<std::vector<float>()>& shares, int32_t capsLevel) {
    const bool shaderModel2 = capsLevel == 2;
    const std::string name =
        instanceFolder + (shaderModel2 ? "HDR\\" : "") + colourName + "_vrtdiff";
    // The rays are traced only when this function is called. It holds references to the arguments
    // and locals here, so it must not be kept beyond this call.
    addSampleImage(
        pack, name, [&] { return oneRowImage(name, shares(), shaderModel2); }, 0);
}

}  // namespace Builder

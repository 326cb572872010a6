/*
 * Makes random test meshes and works out ray hits and point distances on triangles by direct
 * arithmetic, as plain reference answers for geometry queries. A mesh description becomes bytes,
 * LoadedMesh reads them into an RGEO, and cornersOf takes a triangle back out as DPoints. The ray
 * search tries the triangles one by one with no search structure, and the arithmetic is in double
 * so that rounding stays small beside the float positions.
 */
#pragma once

#include "formats/AgmWriter.h"
#include "render/RGEO.h"
#include "support/RecordingGeoService.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

// A mesh read from the writer's bytes over a recording service.
struct LoadedMesh {
    explicit LoadedMesh(const Formats::AgmMeshDesc& desc)
        : service(Formats::agmBytes(desc)), geometry(service, 2.0) {}

    // Must stay declared before geometry: members are built in declaration order, and geometry's
    // constructor is handed this service.
    RecordingGeoService service;
    RGEO geometry;
};

// Triangles of random sizes and orientations scattered in a cube of that half size; plain
// positions, one part.
inline Formats::AgmMeshDesc soupMesh(uint32_t seed, int32_t count, float half) {
    std::mt19937 random(seed);
    // Corners lie up to half / 8 from their centre on each axis, so they can stick out of the
    // cube: with half 8 a centre at 8 allows a corner at 9.
    std::uniform_real_distribution<float> anywhere(-half, half), near(-half / 8, half / 8);
    Formats::AgmMeshDesc mesh;
    mesh.materials.push_back({"soup", "", {}});
    Formats::AgmStreamDesc stream;
    Formats::AgmPartDesc part;
    part.values.flags = GeoPartFlags::drawn;
    for (int32_t t = 0; t < count; ++t) {
        const Vector3 centre{anywhere(random), anywhere(random), anywhere(random)};
        // No vertex is shared: triangle 2 owns positions 6, 7 and 8.
        const uint32_t first = uint32_t(stream.positions.size());
        for (int k = 0; k < 3; ++k)
            stream.positions.push_back(centre + Vector3{near(random), near(random), near(random)});
        part.triangles.push_back({first, first + 1, first + 2});
    }
    mesh.streams.push_back(stream);
    mesh.parts.push_back(part);
    return mesh;
}

struct DPoint {
    double x = 0, y = 0, z = 0;
    DPoint operator+(const DPoint& o) const { return {x + o.x, y + o.y, z + o.z}; }
    DPoint operator-(const DPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }
    DPoint operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const DPoint& o) const { return x * o.x + y * o.y + z * o.z; }
    DPoint cross(const DPoint& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
};

inline DPoint toDPoint(const Vector3& v) { return {v.x, v.y, v.z}; }
inline GeoPoint toGeoPoint(const DPoint& p) { return {p.x, p.y, p.z}; }

inline std::array<DPoint, 3> cornersOf(const IGEO& geometry, int32_t triangle) {
    std::array<int32_t, 3> corners;
    geometry.triangle(triangle, corners);
    return {toDPoint(geometry.position(corners[0])), toDPoint(geometry.position(corners[1])),
            toDPoint(geometry.position(corners[2]))};
}

// Where the segment meets the triangle (edges included), by barycentric coordinates; none when
// it misses or runs parallel to it.
inline std::optional<double> segmentHitsTriangle(const DPoint& from, const DPoint& to,
                                                 const std::array<DPoint, 3>& c) {
    // The direction is not normalised, so t is a fraction of the segment. From (0.25, 0.25, 1) to
    // (0.25, 0.25, -1) through (0,0,0), (1,0,0), (0,1,0) the determinant is 2, u and v are 0.25
    // and t is 0.5.
    const DPoint direction = to - from, e1 = c[1] - c[0], e2 = c[2] - c[0];
    const DPoint p = direction.cross(e2);
    const double determinant = e1.dot(p);
    // The sign is not tested, so both sides of a triangle can be hit.
    if (determinant == 0) return std::nullopt;
    const DPoint s = from - c[0];
    const double u = s.dot(p) / determinant;
    const DPoint q = s.cross(e1);
    const double v = direction.dot(q) / determinant;
    const double t = e2.dot(q) / determinant;
    if (u < 0 || v < 0 || u + v > 1 || t < 0 || t > 1) return std::nullopt;
    return t;
}

struct BruteHit {
    double t = std::numeric_limits<double>::infinity();
    int32_t triangle = -1;
};

// A miss keeps triangle -1 and an infinite t. The strict comparison leaves the lowest index when
// two triangles are hit at the same t.
inline BruteHit bruteRayCast(const IGEO& geometry, const DPoint& from, const DPoint& to) {
    BruteHit best;
    for (int32_t t = 0; t < int32_t(geometry.header().triangleCount); ++t)
        if (auto hit = segmentHitsTriangle(from, to, cornersOf(geometry, t)); hit && *hit < best.t)
            best = {*hit, t};
    return best;
}

// The nearest point of the segment a-b to p.
inline DPoint nearestOnSegment(const DPoint& p, const DPoint& a, const DPoint& b) {
    const DPoint ab = b - a;
    const double length2 = ab.dot(ab);
    // A segment of no length would divide 0 by 0; it counts as the point a.
    const double t = length2 == 0 ? 0 : std::clamp((p - a).dot(ab) / length2, 0.0, 1.0);
    return a + ab * t;
}

// Distance from p to a triangle: to its plane when p projects inside it, else to its edges.
inline double distanceToTriangle(const DPoint& p, const std::array<DPoint, 3>& c) {
    // The normal keeps its length, so height is in units of it. For (0,0,0), (2,0,0), (0,2,0) the
    // normal is (0,0,4); p = (0.5, 0.5, 3) gives height 12 / 16 = 0.75 and distance 0.75 x 4 = 3.
    const DPoint normal = (c[1] - c[0]).cross(c[2] - c[0]);
    const double length2 = normal.dot(normal);
    if (length2 > 0) {
        const double height = (p - c[0]).dot(normal) / length2;
        const DPoint projected = p - normal * height;
        bool inside = true;
        // The normal comes from the same corner order as the edges, so the test holds for either
        // winding; >= counts the edges as inside.
        for (int k = 0; k < 3; ++k)
            inside &= (c[size_t((k + 1) % 3)] - c[size_t(k)])
                          .cross(projected - c[size_t(k)])
                          .dot(normal) >= 0;
        if (inside) return std::abs(height) * std::sqrt(length2);
    }
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const DPoint q = nearestOnSegment(p, c[size_t(k)], c[size_t((k + 1) % 3)]);
        best = std::min(best, std::sqrt((p - q).dot(p - q)));
    }
    return best;
}

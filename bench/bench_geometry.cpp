/*
 * Each benchmark picks a city by its size argument, takes the probes made for it, and hands
 * runSideBySide two callbacks that do the same job: one asks every district mesh, the other loops
 * over the city's flat triangle list. The ray casts count segments that hit anything, the sphere
 * queries count triangles in reach. bruteCast and distance2 hold the geometry of the reference
 * side.
 */
#include "SampleCityMeshes.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// Segment casts and sphere queries over a city's district meshes, through their query trees and
// by brute force over every triangle, side by side, at three city sizes.
namespace {

using City = SampleCityMeshes;

// Segments and spheres of one city size, over its districts' ground.
struct Probes {
    std::vector<std::pair<GeoPoint, GeoPoint>> segments;
    std::vector<Vector3> sphereCentres;
};

// 10,000 segments: a third straight down, the rest from street level to above the roofs, to a
// point up to 100 m away each way; and 1,000 car-sized spheres about a metre above the ground.
Probes makeProbes(const City& city) {
    const Builder::GroundRect& ground = city.ground;
    Probes probes;
    std::mt19937 random(1);
    std::uniform_real_distribution<double> alongX(ground.minX, ground.maxX),
        alongZ(ground.minZ, ground.maxZ), height(0.5, 35), reach(-100, 100);
    for (int i = 0; i < 10000; ++i) {
        // Braced initialisers are evaluated left to right, so the fixed seed gives each coordinate
        // the same draw every time.
        const GeoPoint from{alongX(random), height(random), alongZ(random)};
        probes.segments.emplace_back(
            from, i % 3 == 0 ? GeoPoint{from.x, -1, from.z}
                             : GeoPoint{from.x + reach(random), height(random) - 1,
                                        from.z + reach(random)});
    }
    std::uniform_real_distribution<float> low(0.5f, 1.5f);
    for (int i = 0; i < 1000; ++i)
        probes.sphereCentres.push_back({float(alongX(random)), low(random), float(alongZ(random))});
    return probes;
}

const Probes& probes(int64_t size) {
    // The first call makes the probes of all three cities, whatever size is asked for. The
    // benchmarks make that call before runSideBySide, which keeps it out of the measured
    // callbacks.
    static const Probes small = makeProbes(cityOfSize(0)), district = makeProbes(cityOfSize(1)),
                        whole = makeProbes(cityOfSize(2));
    return size == 0 ? small : size == 1 ? district : whole;
}
constexpr float carRadius = 2.5f;

double bruteCast(const City& city, const GeoPoint& from, const GeoPoint& to) {
    // The result is the nearest hit as a fraction of the segment; 2 lies outside 0 to 1 and so
    // means no hit.
    double best = 2;
    const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    for (const auto& c : city.triangles) {
        const double e1[3] = {c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
        const double e2[3] = {c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z};
        const double p[3] = {dy * e2[2] - dz * e2[1], dz * e2[0] - dx * e2[2], dx * e2[1] - dy * e2[0]};
        const double determinant = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        // Zero means the segment runs parallel to the triangle's plane or the triangle has no
        // area; skipping it avoids a division by zero. Either sign passes, so both faces count.
        if (determinant == 0) continue;
        const double s[3] = {from.x - c[0].x, from.y - c[0].y, from.z - c[0].z};
        const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / determinant;
        if (u < 0 || u > 1) continue;
        const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                             s[0] * e1[1] - s[1] * e1[0]};
        const double v = (dx * q[0] + dy * q[1] + dz * q[2]) / determinant;
        // For the triangle (0,0,0), (1,0,0), (0,0,1) and a segment from (0.25, 3, 0.25) to y = -1,
        // the determinant is -4, u and v are 0.25 and t is 0.75, which is the point at y = 0.
        const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / determinant;
        if (v >= 0 && u + v <= 1 && t >= 0 && t <= 1) best = std::min(best, t);
    }
    return best;
}

// The squared distance from p to the triangle, by the region of its nearest feature.
float distance2(const Vector3& p, const std::array<Vector3, 3>& c) {
    const Vector3 ab = c[1] - c[0], ac = c[2] - c[0], ap = p - c[0];
    auto to = [&p](const Vector3& q) { return (p - q).dot(p - q); };
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    // Corners are tried first, then edges, then the face; the later tests rely on the earlier ones
    // having failed.
    if (d1 <= 0 && d2 <= 0) return to(c[0]);
    const Vector3 bp = p - c[1];
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return to(c[1]);
    const float vc = d1 * d4 - d3 * d2;
    // With corners (0,0,0), (4,0,0), (0,4,0) and p = (1,-2,0), d1 = 4, d3 = -12 and vc = -128. The
    // fraction 4 / 16 puts the nearest point at (1,0,0), and the result is 4.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return to(c[0] + ab * (d1 / (d1 - d3)));
    const Vector3 cp = p - c[2];
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return to(c[2]);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return to(c[0] + ac * (d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return to(c[1] + (c[2] - c[1]) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    // Here p projects inside the face, and va, vb and vc are its unscaled corner weights. For the
    // same triangle and p = (1,1,3) they are 128, 64 and 64, which gives the point (1,1,0) and the
    // result 9.
    const float sum = va + vb + vc;
    return to(c[0] + ab * (vb / sum) + ac * (vc / sum));
}

void cityRayCastsTreeBesideBruteForce(benchmark::State& state) {
    const City& city = cityOfSize(state.range(0));
    const auto& segments = probes(state.range(0)).segments;
    const SideBySideTimes times = runSideBySide(
        state,
        [&] {
            int hits = 0;
            for (const auto& [from, to] : segments) {
                double best = 2;
                // The districts are separate meshes, so the minimum over all of them is needed; a
                // segment that hits several still counts once.
                for (const auto& mesh : city.meshes) best = std::min(best, mesh->rayCast(from, to));
                hits += best <= 1;
            }
            benchmark::DoNotOptimize(hits);
        },
        [&] {
            int hits = 0;
            for (const auto& [from, to] : segments) hits += bruteCast(city, from, to) <= 1;
            benchmark::DoNotOptimize(hits);
        });
    state.SetLabel(city.label());
    // Both rates divide the same total, iterations times segments, by their own side's wall time.
    const double cast = double(state.iterations() * segments.size());
    state.counters["segments/s"] = cast / times.measured.wall;
    state.counters["brute force segments/s"] = cast / times.reference.wall;
}

void citySphereQueriesTreeBesideBruteForce(benchmark::State& state) {
    const City& city = cityOfSize(state.range(0));
    const auto& centres = probes(state.range(0)).sphereCentres;
    const SideBySideTimes times = runSideBySide(
        state,
        [&] {
            int found = 0;
            for (const Vector3& centre : centres)
                for (const auto& mesh : city.meshes)
                    mesh->queryTriangles(centre, carRadius, {}, {}, {},
                                         [&found](const float*, int32_t, uint32_t) {
                                             ++found;
                                             return true;
                                         },
                                         false);
            benchmark::DoNotOptimize(found);
        },
        [&] {
            int found = 0;
            for (const Vector3& centre : centres)
                for (const auto& triangle : city.triangles)
                    found += distance2(centre, triangle) <= carRadius * carRadius;
            // Squares are compared, 2.5 * 2.5 = 6.25, which saves a root; a triangle exactly at
            // the radius counts.
            benchmark::DoNotOptimize(found);
        });
    state.SetLabel(city.label());
    const double queried = double(state.iterations() * centres.size());
    state.counters["spheres/s"] = queried / times.measured.wall;
    state.counters["brute force spheres/s"] = queried / times.reference.wall;
}

}  // namespace

// Sizes 0 to 2: the small city, one district of the sample city, the whole sample city.
BENCHMARK(cityRayCastsTreeBesideBruteForce)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(citySphereQueriesTreeBesideBruteForce)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

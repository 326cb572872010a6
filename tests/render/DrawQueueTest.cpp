/*
 * Collects the triangles of generated city districts that a sphere or capsule can reach, and
 * compares the queue with a plain loop over the whole mesh. Each Volume pairs the clip volume
 * handed to the queue with a simpler description of the same shape, core points and a radius.
 * bruteForce takes an upper bound from the first and a lower bound from the second, and
 * expectQueueMatches demands that the queue lies between them. Volumes and eye are given in world
 * space; a placement's transform brings the mesh there.
 */
#include "builder/CityMesh.h"
#include "render/DrawQueue.h"
#include "render/GeoClipVol.h"
#include "render/GeoSrv.h"
#include "render/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

struct Volume {
    std::string name;
    std::unique_ptr<GeoClipVol> volume;
    // Points of the volume's core: a sphere's centre, or samples along a capsule's segment.
    std::vector<Vector3> core;
    // Has to equal the radius given to the clip volume, or the lower bound in bruteForce would
    // describe another shape.
    float radius = 0;
};

Volume sphere(const Vector3& centre, float radius) {
    auto volume = std::make_unique<GeoClipSphere>();
    volume->centre = centre;
    volume->radius = radius;
    return {"sphere", std::move(volume), {centre}, radius};
}

// The axis may have any length but zero, since it is normalized here. The core is 81 points in
// steps of a fortieth of halfLength: i = -40 gives one end of the segment, i = 0 the centre, i =
// 40 the other end. They are computed before the volume is moved into the result, because they
// read halfLength from it.
Volume capsule(const Vector3& axis, const Vector3& centre, float radius) {
    auto volume = std::make_unique<GeoClipCapsule>();
    volume->set(axis.normalized(), centre, radius);
    std::vector<Vector3> core;
    for (int i = -40; i <= 40; ++i)
        core.push_back(centre + axis.normalized() * (volume->halfLength * float(i) / 40));
    return {"capsule", std::move(volume), core, radius};
}

// Makes 12 spheres and 12 capsules with centres inside the box that the header's centre and size
// span, as unit stays within half a size of the centre. The generator starts from the seed, so a
// failing volume comes back on the next run.
std::vector<Volume> cityVolumes(const AgmHeader& h, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-0.5f, 0.5f), size(1, 15), axis(-1, 1);
    auto inside = [&] {
        return Vector3{h.centre.x + unit(random) * h.size.x, h.centre.y + unit(random) * h.size.y,
                       h.centre.z + unit(random) * h.size.z};
    };
    std::vector<Volume> volumes;
    for (int i = 0; i < 12; ++i) volumes.push_back(sphere(inside(), size(random)));
    // Straight down (the rotation's special case) and slanted lights.
    volumes.push_back(capsule({0, 0, 1}, inside(), 3));
    // The fixed y of -1 keeps the axis from being zero whatever x and z are drawn. Halving size
    // gives radii from 0.5 to 7.5.
    for (int i = 0; i < 11; ++i)
        volumes.push_back(capsule({axis(random), -1, axis(random)}, inside(), size(random) / 2));
    return volumes;
}

// Points are row vectors: the matrix stands on the right and the translation is added afterwards.
Vector3 through(const Vector3& p, const Transform& t) { return p * t.matrix + t.translation; }

// What the queue must hold, triangle by triangle over the whole mesh: a drawn part's triangles
// that face the eye (for single-sided parts) and that the volume's triangle test accepts, sorted
// by (material, flags, stream).
struct BruteForce {
    std::map<DrawQueue::Key, std::set<int32_t>> accepted;
    // Of those, the ones that surely reach into the volume: a point of its core lies within its
    // radius, less a margin for rounding.
    std::set<int32_t> surelyTouching;
};

// Visits each triangle by index, without any spatial shortcut. The filters run in order: drawn
// part, facing, then the volume's own triangle test. A triangle enters surelyTouching only after
// passing them, so that set is always a subset of the accepted ones.
BruteForce bruteForce(const IGEO& geometry, const Transform& world, const Volume& v,
                      const Vector3& eye, int32_t cullMode) {
    const Transform frameInverse = v.volume->getFrame().inverse();
    const Transform meshToFrame = frameInverse * world;
    const Vector3 frameEye = through(eye, frameInverse);
    BruteForce result;
    for (int32_t t = 0; t < int32_t(geometry.header().triangleCount); ++t) {
        std::array<int32_t, 3> corners;
        const int32_t part = geometry.triangle(t, corners);
        const GeoPart& record = geometry.part(part);
        if (!(record.flags & GeoPartFlags::drawn)) continue;
        GeoTriangleQuery inFrame;
        for (size_t k = 0; k < 3; ++k) inFrame[k] = through(geometry.position(corners[k]), meshToFrame);
        if ((record.flags & GeoPartFlags::singleSided) && cullMode != 0) {
            // The sign tells which side of the triangle the eye is on. Corners (0,0,0), (1,0,0),
            // (0,1,0) have the normal (0,0,1); an eye at (0,0,5) gives 5, which mode 1 keeps and
            // the other culling mode drops. An edge-on or degenerate triangle gives 0 and is
            // dropped in both.
            const float facing =
                (inFrame[1] - inFrame[0]).cross(inFrame[2] - inFrame[0]).dot(frameEye - inFrame[0]);
            if (cullMode == 1 ? !(facing > 0) : !(facing < 0)) continue;
        }
        if (!v.volume->touchesTriangle(inFrame)) continue;
        result.accepted[{record.material, record.flags, record.stream}].insert(t);
        // The core points are in world space, so the corners are transformed again with world
        // alone. Samples lie on the capsule's segment, so the distance from them is never shorter
        // than from the segment itself: sampling can leave a triangle out of surelyTouching but
        // cannot add a wrong one.
        std::array<DPoint, 3> inWorld;
        for (size_t k = 0; k < 3; ++k) inWorld[k] = toDPoint(through(geometry.position(corners[k]), world));
        for (const Vector3& point : v.core)
            if (distanceToTriangle(toDPoint(point), inWorld) <= v.radius - 0.01) {
                result.surelyTouching.insert(t);
                break;
            }
    }
    return result;
}

// A triangle that is accepted but not surely touching may be queued or not; both pass. Keys must
// rise strictly, which also rules out two groups with the same key.
void expectQueueMatches(const IGEO& geometry, const DrawQueue& queue, const BruteForce& brute) {
    std::set<int32_t> queued;
    int32_t running = 0;
    const DrawQueue::Key* previous = nullptr;
    for (const DrawQueue::Group& group : queue.groups()) {
        if (previous) {
            EXPECT_LT(*previous, group.key);
        }
        previous = &group.key;
        EXPECT_EQ(group.triangleCount, int32_t(group.triangles.size()));
        // Groups are laid out back to back: sizes 4 and 6 start at 0 and 4, and the queue's total
        // is 10.
        EXPECT_EQ(group.firstTriangle, running);
        running += group.triangleCount;
        const auto found = brute.accepted.find(group.key);
        // Stops this function before found is dereferenced below; the calling test still goes on
        // with its next volume.
        ASSERT_NE(found, brute.accepted.end());
        int32_t lowest = INT32_MAX, end = 0;
        std::set<int32_t> parts;
        for (int32_t t : group.triangles) {
            EXPECT_TRUE(queued.insert(t).second) << "triangle " << t << " twice";
            EXPECT_TRUE(found->second.count(t)) << "triangle " << t << " not accepted";
            std::array<int32_t, 3> corners;
            const int32_t part = geometry.triangle(t, corners);
            parts.insert(part);
            // The vertex range spans whole parts, not just the corners used, and includes gaps
            // between them. Parts at 100 with 20 vertices and at 150 with 30 give lowest 100, end
            // 180 and a count of 80.
            lowest = std::min(lowest, geometry.part(part).baseVertex);
            end = std::max(end, geometry.part(part).baseVertex + geometry.part(part).vertexCount);
        }
        EXPECT_EQ(group.parts, parts);
        EXPECT_EQ(group.lowestVertex, lowest);
        EXPECT_EQ(group.vertexCount, end - lowest);
    }
    EXPECT_EQ(queue.triangleCount(), running);
    for (int32_t t : brute.surelyTouching) EXPECT_TRUE(queued.count(t)) << "triangle " << t << " missed";
}

// The walk only leaves out what the volume cannot reach: the queue holds every triangle that
// surely touches the volume, nothing the triangle test refuses, each once, grouped and laid out
// as the brute force groups them.
TEST(DrawQueueTest, CityMatchesBruteForceForSpheresAndCapsules) {
    const Builder::CityPlan& plan = Builder::CityPlan::small();
    for (size_t d = 0; d < plan.districts.size(); ++d) {
        LoadedMesh mesh(Builder::cityDistrictMesh(plan, int32_t(d)));
        const AgmHeader& h = mesh.geometry.header();
        struct Placement {
            const char* name;
            Transform world;
            int32_t cullMode;
        };
        Transform turned;
        turned.setRotationY(0.7f);
        turned.translation = {3, 1, -2};
        // The translation was written straight into the field, so its flag is set by hand.
        turned.flags |= Transform::Translated;
        // Negating x reverses the winding of the triangles, which is why this placement is paired
        // with the opposite culling mode.
        Transform mirrored;
        mirrored.matrix.m[0][0] = -1;
        mirrored.flags = Transform::Scaled;
        const Placement placements[] = {{"identity", Transform::identity, GeoSrv::cullCounterClockwise},
                                        {"turned", turned, GeoSrv::cullCounterClockwise},
                                        {"mirrored", mirrored, GeoSrv::cullClockwise},
                                        {"no culling", Transform::identity, GeoSrv::cullNone}};
        size_t collected = 0, sure = 0;
        for (const Placement& placement : placements) {
            // The eye is chosen relative to the mesh and moved along with it, so that it sees the
            // same sides under each placement.
            const Vector3 eye = through(h.centre + Vector3{20, h.size.y, -30}, placement.world);
            for (const Volume& v : cityVolumes(h, uint32_t(d) * 31 + 5)) {
                SCOPED_TRACE(plan.districts[d].name + " " + placement.name + " " + v.name);
                DrawQueue queue;
                queue.addMesh(mesh.geometry, placement.world, *v.volume, eye, placement.cullMode);
                const BruteForce brute =
                    bruteForce(mesh.geometry, placement.world, v, eye, placement.cullMode);
                expectQueueMatches(mesh.geometry, queue, brute);
                collected += size_t(queue.triangleCount());
                sure += brute.surelyTouching.size();
            }
        }
        // Summed over 96 queues per district; without it the lower bound could pass while holding
        // next to nothing.
        EXPECT_GT(sure, 100u) << "the volumes should reach the city";
        EXPECT_GE(collected, sure);
    }
}

TEST(DrawQueueTest, AVolumeOutsideTheMeshCollectsNothing) {
    const Builder::CityPlan& plan = Builder::CityPlan::small();
    LoadedMesh mesh(Builder::cityDistrictMesh(plan, 0));
    // The sphere's lowest point is 490 above the mesh's centre. Culling is off below, so facing
    // cannot be what leaves the queue empty.
    const Volume v = sphere(mesh.geometry.header().centre + Vector3{0, 500, 0}, 10);
    DrawQueue queue;
    queue.addMesh(mesh.geometry, Transform::identity, *v.volume, {}, GeoSrv::cullNone);
    EXPECT_TRUE(queue.groups().empty());
    EXPECT_EQ(queue.triangleCount(), 0);
}

}  // namespace

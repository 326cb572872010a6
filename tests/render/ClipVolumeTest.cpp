/*
 * Checks the sphere and capsule clip volumes against spheres, planes and triangles, first with
 * hand-picked cases at the edge of touching, then with random triangles. The random test works out
 * the true distance with the helpers here and requires a volume to say yes wherever that is within
 * its radius. The capsule takes spheres in world positions, but planes and triangles in its own
 * frame, where its segment runs along z.
 */
#include "render/GeoClipVol.h"
#include "render/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The plane n . p = d of the volume's frame as the volumes are asked about it.
GeoPlaneQuery planeQuery(const Vector3& normal, float d) { return {normal, normal.dot(normal), d}; }

// Distance between the segments p0-p1 and q0-q1.
double segmentDistance(const DPoint& p0, const DPoint& p1, const DPoint& q0, const DPoint& q1) {
    // Solves for the closest points p0 + s * d1 and q0 + t * d2. Both segments need a length above
    // zero, since the squared lengths a and e are divisors.
    const DPoint d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const double a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r), c = d1.dot(r), b = d1.dot(d2);
    const double denominator = a * e - b * b;
    // The denominator is near 0 for parallel segments, where any s will do as a start, so 0 is
    // taken. If t then falls outside 0 to 1 it is clamped and s is solved again for that end.
    double s = denominator > 1e-12 ? std::clamp((b * f - c * e) / denominator, 0.0, 1.0) : 0;
    double t = (b * s + f) / e;
    if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0, 1.0);
    } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0, 1.0);
    }
    const DPoint gap = (p0 + d1 * s) - (q0 + d2 * t);
    return std::sqrt(gap.dot(gap));
}

// Exact distance between the segment a-b and a triangle.
double segmentTriangleDistance(const DPoint& a, const DPoint& b, const std::array<DPoint, 3>& c) {
    // Unless the segment pierces the triangle, the shortest gap involves an end of the segment or
    // an edge of the triangle, so two point distances and three edge distances cover it.
    if (segmentHitsTriangle(a, b, c)) return 0;
    double best = std::min(distanceToTriangle(a, c), distanceToTriangle(b, c));
    for (int k = 0; k < 3; ++k)
        best = std::min(best, segmentDistance(a, b, c[size_t(k)], c[size_t((k + 1) % 3)]));
    return best;
}

GeoTriangleQuery randomTriangle(std::mt19937& random, float reach) {
    // Corners lie within a third of the reach from the centre on each axis, which keeps triangles
    // small beside the space they are spread over.
    std::uniform_real_distribution<float> anywhere(-reach, reach), near(-reach / 3, reach / 3);
    const Vector3 centre{anywhere(random), anywhere(random), anywhere(random)};
    return {centre + Vector3{near(random), near(random), near(random)},
            centre + Vector3{near(random), near(random), near(random)},
            centre + Vector3{near(random), near(random), near(random)}};
}

std::array<DPoint, 3> toD(const GeoTriangleQuery& t) {
    return {toDPoint(t[0]), toDPoint(t[1]), toDPoint(t[2])};
}

}  // namespace

TEST(ClipVolumes, SpheresTouchingAtTheirSurfacesCount) {
    GeoClipSphere sphere;
    sphere.radius = 1;
    sphere.centre = {1, 2, 3};
    // The centres are 3 apart, equal to 1 + 2, and touching counts; at 3.001 they are apart.
    EXPECT_TRUE(sphere.touchesSphere({4, 2, 3}, 2));
    EXPECT_FALSE(sphere.touchesSphere({4.001f, 2, 3}, 2));
    const Transform frame = sphere.getFrame();
    EXPECT_EQ(frame.flags, 16u);
    EXPECT_EQ(frame.translation.z, 3);
    EXPECT_EQ(frame.matrix.row(0).x, 1);
    EXPECT_EQ(frame.matrix.row(1).y, 1);
}

TEST(ClipVolumes, CapsuleFramesFromTheirAxis) {
    struct Case {
        Vector3 axis;
        std::array<Vector3, 3> rows;
    } cases[] = {
        {{0, 0, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {{0, 0, -1}, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}},
        {{1, 0, 0}, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},
        {{0, 0.6f, 0.8f}, {{{0, 0.8f, -0.6f}, {-1, 0, 0}, {0, 0.6f, 0.8f}}}},
    };
    for (const Case& c : cases) {
        GeoClipCapsule capsule;
        // 0x2e has bits 1, 2, 3 and 5 set. Clearing 1 to 3 leaves 0x20, and set turns on bits 0
        // and 4, giving 0x31.
        capsule.frame.flags = 0x2e;  // bits 1-3 go, others stay
        capsule.set(c.axis, {5, 6, 7}, 2);
        EXPECT_EQ(capsule.halfLength, 10);
        EXPECT_EQ(capsule.radius, 2);
        EXPECT_EQ(capsule.frame.flags, 0x31u);
        EXPECT_EQ(capsule.getFrame().translation.y, 6);
        // Row 2 is the axis itself, and rows 0 and 1 complete a right-handed frame in which row 0
        // cross row 1 gives row 2.
        for (int r = 0; r < 3; ++r) {
            const Vector3 row = capsule.frame.matrix.row(r);
            EXPECT_NEAR(row.x, c.rows[size_t(r)].x, 1e-6);
            EXPECT_NEAR(row.y, c.rows[size_t(r)].y, 1e-6);
            EXPECT_NEAR(row.z, c.rows[size_t(r)].z, 1e-6);
        }
    }
}

TEST(ClipVolumes, CapsuleSphereTestsMeasureFromTheSegment) {
    GeoClipCapsule capsule;
    capsule.set({1, 0, 0}, {0, 0, 0}, 1);
    EXPECT_TRUE(capsule.touchesSphere({9, 1.5f, 0}, 0.5f)) << "beside the segment";
    // The segment ends at x = 10 and the capsule's radius is 1, so a sphere of radius 1 at 12 just
    // touches: 12 - 10 = 1 + 1.
    EXPECT_TRUE(capsule.touchesSphere({12, 0, 0}, 1)) << "beyond its end, at the surfaces";
    EXPECT_FALSE(capsule.touchesSphere({12.01f, 0, 0}, 1));
    EXPECT_FALSE(capsule.touchesSphere({0, 0, 2.5f}, 1));
}

TEST(ClipVolumes, PlanesMeetTheVolumesWithinTheirReach) {
    GeoClipCapsule capsule;
    capsule.set({0, 0, 1}, {}, 1);
    GeoClipSphere sphere;
    sphere.radius = 1;
    // The capsule is touched while |d| is at most 10 * |n.z| + |n|, for a normal of any length.
    // For (0, 1, 1) that is 10 + 1.414, so 11.4 touches and 11.5 does not. The sphere's reach is
    // |n| alone.
    struct Case {
        const char* what;
        GeoPlaneQuery plane;
        bool capsule, sphere;
    } cases[] = {
        {"through the segment along it", planeQuery({3, 4, 0}, 0), true, true},
        {"across the segment near its end", planeQuery({0, 0, 2}, 19), true, false},
        {"beyond the end within the radius", planeQuery({0, 0, 1}, 11), true, false},
        {"beyond the end and the radius", planeQuery({0, 0, 1}, -11.5f), false, false},
        {"beside, at the radius", planeQuery({0, 2, 0}, -2), true, true},
        {"beside, past the radius", planeQuery({0, 2, 0}, 2.1f), false, false},
        {"slanting past the end", planeQuery({0, 1, 1}, 10 + 1.5f), false, false},
        {"slanting at the end's reach", planeQuery({0, 1, 1}, 10 + 1.4f), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(capsule.touchesPlane(c.plane), c.capsule);
        EXPECT_EQ(sphere.touchesPlane(c.plane), c.sphere);
    }
}

TEST(ClipVolumes, ASphereTouchesATriangleItsCentreProjectsInto) {
    GeoClipSphere sphere;
    sphere.radius = 1;
    // The centre projects inside this triangle and that alone counts as touching, although the
    // plane is 100 away. When it projects outside, the nearest corner or edge must be within the
    // radius.
    EXPECT_TRUE(sphere.touchesTriangle({{{-5, -5, 100}, {5, -5, 100}, {0, 5, 100}}}));
    EXPECT_FALSE(sphere.touchesTriangle({{{2, 0, 0}, {5, 0, 0}, {3, 3, 0}}})) << "vertex region";
    EXPECT_TRUE(sphere.touchesTriangle({{{1, 0, 0}, {5, 0, 0}, {3, 3, 0}}})) << "its nearest corner";
    EXPECT_TRUE(sphere.touchesTriangle({{{-3, 1, 0}, {3, 1, 0}, {0, 4, 0}}})) << "its nearest edge";
    EXPECT_FALSE(sphere.touchesTriangle({{{-3, 1.01f, 0}, {3, 1.01f, 0}, {0, 4, 0}}}));
}

TEST(ClipVolumes, ACapsuleTouchesATriangleNearItsSegment) {
    GeoClipCapsule capsule;
    capsule.set({0, 0, 1}, {}, 1);
    EXPECT_TRUE(capsule.touchesTriangle({{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}})) << "pierced";
    EXPECT_TRUE(capsule.touchesTriangle({{{0.5f, 0, 5}, {3, 0, 5}, {3, 1, 5}}})) << "a corner inside";
    EXPECT_TRUE(capsule.touchesTriangle({{{1, -3, 4}, {1, 3, 4}, {4, 0, 4}}})) << "an edge at the radius";
    EXPECT_FALSE(capsule.touchesTriangle({{{1.2f, -3, 4}, {1.2f, 3, 4}, {4, 0, 4}}}));
    // The segment ends at z = 10, so the nearest corner is 1.2 away, more than the radius.
    EXPECT_FALSE(capsule.touchesTriangle({{{0, 0, 11.2f}, {1, 0, 13}, {0, 1, 13}}})) << "past the end";
    EXPECT_TRUE(capsule.touchesTriangle({{{1, 0, -3}, {1, 0, 3}, {5, 0, 0}}}))
        << "an edge along the axis at the radius";
    EXPECT_FALSE(capsule.touchesTriangle({{{1.1f, 0, -3}, {1.1f, 0, 3}, {5, 0, 0}}}));
}

TEST(ClipVolumes, RandomTrianglesAreNeverMissedWhereTheyTouch) {
    std::mt19937 random(23);
    GeoClipSphere sphere;
    sphere.radius = 2;
    GeoClipCapsule capsule;
    capsule.set(Vector3{1, 2, 2}.normalized(), {}, 2);
    const Transform toFrame = capsule.frame.inverse();
    int sphereTouches = 0, capsuleTouches = 0, sphereMisses = 0, capsuleMisses = 0;
    for (int i = 0; i < 20000; ++i) {
        const GeoTriangleQuery triangle = randomTriangle(random, 14);
        const bool nearSphere = distanceToTriangle({}, toD(triangle)) <= sphere.radius;
        const bool sphereSays = sphere.touchesTriangle(triangle);
        // Only one direction is required: a yes for a triangle out of reach is allowed, as the
        // projection case above shows, but a missed touch is not.
        EXPECT_TRUE(sphereSays || !nearSphere) << i;
        sphereTouches += nearSphere;
        sphereMisses += !sphereSays;

        // The same triangle in the capsule's frame, where its segment runs along z.
        GeoTriangleQuery framed;
        // Points are row vectors, so the matrix stands on the right and the translation is added
        // afterwards.
        for (size_t k = 0; k < 3; ++k)
            framed[k] = triangle[k] * toFrame.matrix + toFrame.translation;
        const bool nearCapsule =
            segmentTriangleDistance({0, 0, -10}, {0, 0, 10}, toD(framed)) <= capsule.radius;
        const bool capsuleSays = capsule.touchesTriangle(framed);
        EXPECT_TRUE(capsuleSays || !nearCapsule) << i;
        capsuleTouches += nearCapsule;
        capsuleMisses += !capsuleSays;
    }
    // These floors make sure both answers came up often enough for the one-way checks in the loop
    // to mean something.
    EXPECT_GT(sphereTouches, 100);
    EXPECT_GT(capsuleTouches, 1000);
    EXPECT_GT(sphereMisses, 1000) << "far triangles are told apart";
    EXPECT_GT(capsuleMisses, 1000);
}

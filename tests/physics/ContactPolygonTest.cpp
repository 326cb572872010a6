/*
 * Checks how a convex polygon is cut by planes and slabs: the number of corners left, where they
 * lie, and that new corners take their height from the edge they cut.
 */
#include "core/base/MathTestHelpers.h"
#include "physics/ContactPolygon.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ContactPolygonTest, ASquareTurnedOverASmallerOneLeavesAnOctagonInside) {
    // A square of half diagonal 1 turned 45 degrees over the square |x|, |z| <= 0.6.
    const Vector3 diamond[4] = {{1, 0.2f, 0}, {0, 0.3f, 1}, {-1, 0.4f, 0}, {0, 0.5f, -1}};
    ContactPolygon polygon(diamond, 4);
    // The edge from (1, 0.2, 0) to (0, 0.3, 1) is cut at x = 0.6, giving (0.6, 0.24, 0.4).
    polygon.clipToSlab(0, 0.6f);
    polygon.clipToSlab(2, 0.6f);
    ASSERT_EQ(polygon.count(), 8);
    for (int32_t i = 0; i < polygon.count(); ++i) {
        const Vector3& p = polygon[i];
        EXPECT_NEAR(std::max(std::fabs(p.x), std::fabs(p.z)), 0.6f, 1e-6f);
        EXPECT_NEAR(std::fabs(p.x) + std::fabs(p.z), 1, 1e-6f);
        // Heights carried along the cut edges.
        EXPECT_GT(p.y, 0.2f);
        EXPECT_LT(p.y, 0.5f);
    }
}

TEST(ContactPolygonTest, CornersOnTheCuttingPlaneAreKeptOnce) {
    const Vector3 square[4] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    struct Case {
        float offset;  // keeps x <= offset
        int32_t count;
    };
    // Offset 0 keeps two corners and adds two; -1 keeps just the two on the plane.
    for (Case c : {Case{1, 4}, Case{0, 4}, Case{-1, 2}, Case{-1.5f, 0}}) {
        ContactPolygon polygon(square, 4);
        polygon.clip(Vector3::unitX, c.offset);
        EXPECT_EQ(polygon.count(), c.count) << c.offset;
        for (int32_t i = 0; i < polygon.count(); ++i) EXPECT_LE(polygon[i].x, c.offset);
    }
}

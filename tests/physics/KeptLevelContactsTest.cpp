#include "physics/GeomBox.h"
#include "physics/KeptLevelContacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// The normal turned from straight up by that many degrees about z.
Vector3 tilted(float degrees) {
    float angle = degrees * std::numbers::pi_v<float> / 180;
    return {std::sin(angle), std::cos(angle), 0};
}

// Points told apart by their x: (id, 0, 0), each with its depth.
GeomContact contact(const Vector3& normal, std::vector<std::pair<float, float>> idsAndDepths) {
    GeomContact c;
    c.normal = normal;
    for (auto [id, depth] : idsAndDepths) {
        c.addPoint({id, 0, 0}, depth);
        c.depth = std::max(c.depth, depth);
    }
    return c;
}

struct Kept {
    GeomShape* shape;
    std::vector<std::pair<float, float>> points;  // id, depth
};

std::vector<Kept> flush(KeptLevelContacts& contacts) {
    std::vector<Kept> kept;
    contacts.flush([&](GeomShape* shape, const GeomContact& c) {
        Kept k{shape, {}};
        for (int32_t i = 0; i < c.count; ++i) k.points.push_back({c.points[i].x, c.depths[i]});
        kept.push_back(k);
    });
    return kept;
}

}  // namespace

TEST(KeptLevelContactsTest, EachShapeKeepsItsDeepestContactWithThePointsOfItsSurface) {
    GeomBox boxes[2];
    GeomShape* first = std::less<>()(&boxes[0], &boxes[1]) ? &boxes[0] : &boxes[1];
    GeomShape* second = first == &boxes[0] ? &boxes[1] : &boxes[0];
    KeptLevelContacts contacts;
    // Reported with the later address first: the flush goes by address.
    contacts.add(second, contact(Vector3::unitY, {{20, 0.03f}}));
    contacts.add(second, contact(tilted(30), {{21, 0.03f}}));
    contacts.add(first, contact(Vector3::unitY, {{1, 0.02f}, {2, 0.01f}}));
    contacts.add(first, contact(tilted(0.3f), {{3, 0.05f}, {4, 0.04f}, {5, 0.03f}}));
    contacts.add(first, contact(tilted(1), {{6, 0.04f}}));
    contacts.add(first, contact(Vector3::unitY,
                                {{7, 0.03f}, {8, 0.005f}, {9, 0.025f}, {10, 0.015f}, {11, 0.02f}}));

    std::vector<Kept> kept = flush(contacts);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].shape, first);
    // The deepest contact's points, then the others within half a degree, deepest first and in
    // report order on equal depth, up to eight; the contact a degree off adds nothing.
    EXPECT_EQ(kept[0].points, (std::vector<std::pair<float, float>>{{3, 0.05f},
                                                                    {4, 0.04f},
                                                                    {5, 0.03f},
                                                                    {7, 0.03f},
                                                                    {9, 0.025f},
                                                                    {1, 0.02f},
                                                                    {11, 0.02f},
                                                                    {10, 0.015f}}));
    // On equal depth the first stays; another surface's points stay out.
    EXPECT_EQ(kept[1].shape, second);
    EXPECT_EQ(kept[1].points, (std::vector<std::pair<float, float>>{{20, 0.03f}}));

    // A flush forgets the step.
    EXPECT_TRUE(flush(contacts).empty());
}

// Two triangles of one surface both report the points on their shared edge: each place makes
// one joint, or the contact problem has two rows for one constraint.
TEST(KeptLevelContactsTest, PointsTheSurfacesTrianglesShareAreKeptOnce) {
    GeomBox box;
    KeptLevelContacts contacts;
    contacts.add(&box, contact(Vector3::unitY, {{0, 0.02f}, {1, 0.02f}}));
    contacts.add(&box, contact(tilted(0.1f), {{1, 0.01f}, {1.005f, 0.01f}, {2, 0.01f}}));
    std::vector<Kept> kept = flush(contacts);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].points,
              (std::vector<std::pair<float, float>>{{0, 0.02f}, {1, 0.02f}, {2, 0.01f}}));
}

#include "builder/CityPlan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Builder::CityPlan;
using Builder::CityStreet;

const CityStreet& street(const CityPlan& plan, const char* name) {
    return *std::find_if(plan.streets.begin(), plan.streets.end(),
                         [name](const CityStreet& s) { return s.name == name; });
}

}  // namespace

// The game ends a level where the car reaches the garage entrance, (47.4, 0.5, 8.9): on the
// eastbound lane of Lenina, the middle street along x, between two crossings, so that a car
// driving the street in its own lane comes to it.
TEST(GarageEntrance, LiesOnLeninasEastboundLaneBetweenTheCrossings) {
    const CityPlan& plan = CityPlan::sample();
    const Vector2 entrance{47.4f, 8.9f};
    const CityStreet& lenina = street(plan, "Lenina");
    ASSERT_EQ(lenina.from.y, lenina.to.y);
    // Looking along +x, the right-hand lane lies towards -z of the centre line.
    EXPECT_LT(entrance.y, lenina.from.y);
    EXPECT_GT(entrance.y, lenina.from.y - lenina.width / 2);
    EXPECT_TRUE(lenina.surface().contains(entrance));
    for (const CityStreet& crossing : plan.streets) {
        if (crossing.from.x == crossing.to.x) {
            EXPECT_FALSE(crossing.surface().contains(entrance)) << crossing.name;
        }
    }
}

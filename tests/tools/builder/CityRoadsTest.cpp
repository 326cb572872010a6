/*
 * Checks a road network built from a city plan against facts worked out from the plan's streets
 * alone: where centre lines cross, how many ways lead on from a point and which side of the line a
 * lane keeps to. The parameterised tests build the network for the sample and the small plan and
 * follow its indexes between junctions, arms, lanes, links and streets. The other tests use the
 * small plan as it is, with one street moved, or with a street added that cannot be laid. A
 * Vector2's y holds the ground's z.
 */
#include "builder/CityRoads.h"
#include "core/base/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Builder::CityPlan;
using Builder::CityRoads;
using Builder::CityStreet;
using Builder::RoadArm;
using Builder::RoadJunction;
using Builder::RoadLane;

// The comparison is exact, so a street whose ends differ at all in z counts as running along z, a
// diagonal one included.
bool alongX(const CityStreet& street) {
    return street.from.y == street.to.y;
}

// Where two streets' centre lines cross, worked out apart from the roads.
std::vector<Vector2> centreLineCrossings(const CityPlan& plan) {
    std::vector<Vector2> found;
    for (const CityStreet& x : plan.streets)
        for (const CityStreet& z : plan.streets) {
            // Only one order of each pair passes, so no crossing is found twice. The bounds below
            // include the streets' ends, so T-junctions and corners count too.
            if (!alongX(x) || alongX(z)) continue;
            const Vector2 p{z.from.x, x.from.y};
            if (p.x >= std::min(x.from.x, x.to.x) && p.x <= std::max(x.from.x, x.to.x) &&
                p.y >= std::min(z.from.y, z.to.y) && p.y <= std::max(z.from.y, z.to.y))
                found.push_back(p);
        }
    // The junction test compares entry by entry, so this order must match the junctions'
    // numbering.
    std::sort(found.begin(), found.end(), [](const Vector2& a, const Vector2& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return found;
}

// How many ways the streets through a point lead on from it.
size_t waysOut(const CityPlan& plan, const Vector2& p) {
    size_t ways = 0;
    for (const CityStreet& street : plan.streets) {
        const Vector2 d = street.to - street.from;
        // The share of the street at which the perpendicular from p meets it: 0 at from, 1 at to.
        const float t = (p - street.from).dot(d) * (1 / d.dot(d));
        const Vector2 foot = street.from + d * t;
        if ((foot - p).length() > 0.001f || t < 0 || t > 1) continue;
        // A street adds one way where it ends and two where it runs through: a corner gives 1 + 1
        // = 2, a T-junction 2 + 1 = 3, a crossing 2 + 2 = 4.
        ways += (t > 1e-4f) + (t < 1 - 1e-4f);
    }
    return ways;
}

// Goes from lane to link to street by index, so the roads must have been built from this same
// plan. The reference points into the plan.
const CityStreet& streetOf(const CityPlan& plan, const CityRoads& roads, const RoadLane& lane) {
    return plan.streets[roads.links[lane.link].street];
}

struct PlanCase {
    const char* name;
    // A function rather than a plan, so the plan is asked for only when a test runs.
    const CityPlan& (*plan)();
};

class EachPlanRoads : public testing::TestWithParam<PlanCase> {};

}  // namespace

TEST_P(EachPlanRoads, PutAJunctionOfTwoToFourArmsWhereverCentreLinesMeet) {
    const CityPlan& plan = GetParam().plan();
    const CityRoads roads(plan);
    const std::vector<Vector2> crossings = centreLineCrossings(plan);
    // The loop indexes both lists together, so a difference in size has to end the test here.
    ASSERT_EQ(roads.junctions.size(), crossings.size());
    for (size_t j = 0; j < crossings.size(); ++j) {
        const RoadJunction& junction = roads.junctions[j];
        SCOPED_TRACE(junction.number);
        EXPECT_EQ(junction.number, int32_t(j + 1)) << "numbered by z, then x";
        EXPECT_EQ(junction.centre.x, crossings[j].x);
        EXPECT_EQ(junction.centre.y, crossings[j].y);
        EXPECT_EQ(junction.arms.size(), waysOut(plan, junction.centre));
        EXPECT_GE(junction.arms.size(), 2u);
        EXPECT_LE(junction.arms.size(), 4u);
        // Starts below 0 so that an arm towards +z, at angle 0, passes the strict comparison.
        float previousAngle = -1;
        for (size_t a = 0; a < junction.arms.size(); ++a) {
            const RoadArm& arm = junction.arms[a];
            EXPECT_EQ(arm.number, int32_t(a + 1));
            // With x as the first argument the angle is 0 towards +z and a quarter turn towards
            // +x. Towards -x it comes out as minus a quarter turn and is lifted to three quarters,
            // so one round never falls back.
            float angle = std::atan2(arm.direction.x, arm.direction.y);
            if (angle < 0) angle += 6.2831855f;
            EXPECT_GT(angle, previousAngle) << "clockwise from +z";
            previousAngle = angle;
            // A mouth lies half the crossing street's width out.
            EXPECT_FLOAT_EQ((arm.mouth - junction.centre).length(), CityPlan::streetWidth / 2);
            // An arm holds indexes into lanes, while a lane holds arm numbers counted from 1; both
            // ways of the reference have to agree.
            EXPECT_EQ(roads.lanes[arm.approach].toJunction, j);
            EXPECT_EQ(roads.lanes[arm.approach].approach, arm.number);
            EXPECT_EQ(roads.lanes[arm.exit].fromJunction, j);
            EXPECT_EQ(roads.lanes[arm.exit].exit, arm.number);
        }
    }
}

TEST_P(EachPlanRoads, LeadTwoLanesAlongEachLinkOnTheRightOfTheCentreLine) {
    const CityPlan& plan = GetParam().plan();
    const CityRoads roads(plan);
    ASSERT_FALSE(roads.links.empty());
    for (size_t l = 0; l < roads.links.size(); ++l) {
        const Builder::RoadLink& link = roads.links[l];
        const RoadLane& there = roads.lanes[link.lanes[0]];
        const RoadLane& back = roads.lanes[link.lanes[1]];
        EXPECT_EQ(there.fromJunction, link.junctions[0]);
        EXPECT_EQ(there.toJunction, link.junctions[1]);
        EXPECT_EQ(back.fromJunction, link.junctions[1]);
        EXPECT_EQ(back.toJunction, link.junctions[0]);
        for (const RoadLane* lane : {&there, &back}) {
            const CityStreet& street = streetOf(plan, roads, *lane);
            SCOPED_TRACE(street.name);
            EXPECT_EQ(lane->link, l);
            EXPECT_EQ(lane->width, street.width / 2);
            for (float t : {0.0f, 0.5f, 1.0f}) {
                const Vector2 p = lane->start + (lane->end - lane->start) * t;
                EXPECT_TRUE(plan.onStreet(p));
                // right() turns with the lane, so both lanes must give a positive offset. On a 12
                // m street the lanes are 6 m wide and their middle lines run 3 m to either side of
                // the centre line.
                EXPECT_NEAR((p - street.from).dot(lane->right()), street.width / 4, 1e-4f);
            }
            // From mouth to mouth.
            const Vector2 d = lane->direction();
            // The dot product along the lane drops its sideways offset, leaving the distance from
            // the junction's centre to the mouth.
            EXPECT_NEAR((lane->start - roads.junctions[lane->fromJunction].centre).dot(d),
                        CityPlan::streetWidth / 2, 1e-4f);
            EXPECT_NEAR((roads.junctions[lane->toJunction].centre - lane->end).dot(d),
                        CityPlan::streetWidth / 2, 1e-4f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, EachPlanRoads,
                         testing::Values(PlanCase{"sample", &CityPlan::sample},
                                         PlanCase{"small", &CityPlan::small}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CityRoads, TheSmallPlanHasCrossingsTJunctionsAndCorners) {
    const CityPlan& plan = CityPlan::small();
    const CityRoads roads(plan);
    const auto lines = size_t(std::count_if(plan.streets.begin(), plan.streets.end(), alongX));
    // The two outermost streets of each direction form the rim and meet in 4 corners. Each inner
    // street ends on the rim in two T-junctions, and the inner ones cross each other. The counts 9
    // = 3 * 3 and 12 = 2 * (3 + 3) below mean five streets each way.
    const size_t inner = lines - 2, across = plan.streets.size() - lines - 2;
    std::map<size_t, size_t> byArms;
    for (const RoadJunction& junction : roads.junctions) ++byArms[junction.arms.size()];
    EXPECT_EQ(byArms,
              (std::map<size_t, size_t>{{2, 4}, {3, 2 * (inner + across)}, {4, inner * across}}));
    EXPECT_EQ(byArms[4], 9u);
    EXPECT_EQ(byArms[3], 12u);
}

TEST(CityRoads, AMovedStreetMovesItsLanes) {
    CityPlan moved = CityPlan::small();
    const auto mira = std::find_if(moved.streets.begin(), moved.streets.end(),
                                   [](const CityStreet& s) { return s.name == "Mira"; });
    ASSERT_NE(mira, moved.streets.end());
    mira->from.x += 5;
    mira->to.x += 5;
    const auto index = size_t(mira - moved.streets.begin());
    const CityRoads before(CityPlan::small()), after(moved);
    ASSERT_EQ(before.lanes.size(), after.lanes.size());
    size_t onMira = 0;
    for (size_t i = 0; i < before.lanes.size(); ++i) {
        // Lanes are paired by index, which holds only while moving a street leaves their order
        // alone.
        const RoadLane &was = before.lanes[i], &is = after.lanes[i];
        if (after.links[is.link].street != index) continue;
        ++onMira;
        EXPECT_EQ(is.start.x, was.start.x + 5);
        EXPECT_EQ(is.end.x, was.end.x + 5);
        EXPECT_EQ(is.start.y, was.start.y);
    }
    // Without a match the loop would have checked nothing and passed.
    EXPECT_GT(onMira, 0u);
}

TEST(CityRoads, TellsTheTurnsOfAJunction) {
    const CityRoads roads(CityPlan::small());
    for (const RoadJunction& junction : roads.junctions) {
        for (const RoadArm& arm : junction.arms) {
            // Arriving along the arm a driver heads against its direction.
            const Vector2 heading = arm.direction * -1;
            struct Turn {
                const RoadArm* exit;
                Vector2 towards;
            };
            const Turn turns[] = {{junction.straightFrom(arm), heading},
                                  {junction.rightFrom(arm), Builder::rightOf(heading)},
                                  {junction.leftFrom(arm), Builder::rightOf(heading) * -1}};
            for (const Turn& turn : turns) {
                // Streets follow the axes, so the dot product is 1 for the arm sought and 0 or -1
                // for the others. Coming up the stem of a T-junction, straight on must be null
                // while left and right are not.
                const bool present = std::any_of(
                    junction.arms.begin(), junction.arms.end(), [&](const RoadArm& other) {
                        return other.direction.dot(turn.towards) > 0.99f;
                    });
                ASSERT_EQ(turn.exit != nullptr, present);
                if (turn.exit) {
                    EXPECT_GT(turn.exit->direction.dot(turn.towards), 0.99f);
                }
            }
        }
    }
}

TEST(CityRoads, RefusesPlansItCannotLay) {
    CityPlan diagonal = CityPlan::small();
    diagonal.streets.push_back({"Kosaya", {-50, -50}, {50, 50}, 12});
    CityPlan crowded = CityPlan::small();
    // This one runs along x as a proper street may, so its direction is not what gets it refused.
    crowded.streets.push_back({"Tesnaya", {-88, 3}, {88, 3}, 12});
    // The braces matter: CityRoads(*plan) as a statement would declare a pointer named plan and
    // build nothing.
    for (const CityPlan* plan : {&diagonal, &crowded})
        EXPECT_THROW(CityRoads{*plan}, Base::Errors::Simple);
}

TEST(CityRoads, FindsTheLaneNearestAPoint) {
    const CityRoads roads(CityPlan::small());
    for (const RoadLane& lane : roads.lanes) {
        // Shifted 1 m to the right, away from the centre line and so from the opposite lane of the
        // same link.
        const Vector2 middle = (lane.start + lane.end) * 0.5f + lane.right() * 1.0f;
        EXPECT_EQ(&roads.nearestLane(middle), &lane);
    }
}

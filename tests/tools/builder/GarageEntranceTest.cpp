#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "core/base/GroundPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using Builder::CityPlan;
using Builder::CityRoads;
using Builder::GroundRect;

struct PlanCase {
    const char* name;
    const CityPlan& (*plan)();
};

class EachPlanYards : public testing::TestWithParam<PlanCase> {};

// How far the nearest lane's middle line passes from a ground point.
float laneClearance(const CityRoads& roads, const Vector2& p) {
    float nearest = std::numeric_limits<float>::max();
    for (const Builder::RoadLane& lane : roads.lanes)
        nearest = std::min(nearest, pointSegmentDistance2(p, lane.start, lane.end, lane.length()));
    return nearest;
}

const Builder::CityForecourt* forecourtHolding(const CityPlan& plan, const Vector2& p) {
    for (const Builder::CityForecourt& forecourt : plan.forecourts)
        if (forecourt.ground.contains(p)) return &forecourt;
    return nullptr;
}

// Whether the ground from a to b is all forecourt or street, in steps of 0.25 m.
bool paved(const CityPlan& plan, const Vector2& a, const Vector2& b) {
    const float length = (b - a).length();
    for (float s = 0; s <= length; s += 0.25f) {
        const Vector2 p = a + (b - a) * (s / length);
        if (!plan.onForecourt(p) && !plan.onStreet(p)) return false;
    }
    return true;
}

bool overlaps(const GroundRect& a, const GroundRect& b) {
    return a.minX < b.maxX && b.minX < a.maxX && a.minZ < b.maxZ && b.minZ < a.maxZ;
}

bool builtOver(const CityPlan& plan, const GroundRect& ground, const GroundRect* except) {
    for (const Builder::CityBlock& block : plan.blocks)
        for (const Builder::CityBuilding& building : block.buildings)
            if ((!except || !(building.footprint.minX == except->minX &&
                              building.footprint.minZ == except->minZ)) &&
                overlaps(building.footprint, ground))
                return true;
    return false;
}

// The unit way from a point on a forecourt straight out to the street it opens onto: the axis
// direction along which the street comes first.
Vector2 wayOut(const CityPlan& plan, const Vector2& p) {
    Vector2 best{0, 0};
    float nearest = std::numeric_limits<float>::max();
    for (const Vector2& d : {Vector2{1, 0}, Vector2{-1, 0}, Vector2{0, 1}, Vector2{0, -1}})
        for (float s = 0; s < 40; s += 0.25f)
            if (plan.onStreet(p + d * s)) {
                if (s < nearest) nearest = s, best = d;
                break;
            }
    return best;
}

}  // namespace

// The car enters the garage at its entrance, (47.4, 0.5, 8.9): no lane's middle line comes within
// 5 m of it, or of a filling station's point, so that a car keeping to the streets never reaches
// them; both stand on forecourts off the streets.
TEST_P(EachPlanYards, KeepTheGarageEntranceAndTheStationsFiveMetresFromEveryLane) {
    const CityPlan& plan = GetParam().plan();
    const CityRoads roads(plan);
    const Vector2 entrance{CityPlan::garageEntrance.x, CityPlan::garageEntrance.z};
    EXPECT_GE(laneClearance(roads, entrance), 5);
    EXPECT_FALSE(plan.onStreet(entrance));
    EXPECT_TRUE(plan.onForecourt(entrance));
    ASSERT_FALSE(plan.stations.empty());
    for (const Builder::CityStation& station : plan.stations) {
        SCOPED_TRACE(testing::Message() << "station at " << station.stop.x << ", " << station.stop.y);
        EXPECT_GE(laneClearance(roads, station.stop), 5);
        EXPECT_FALSE(plan.onStreet(station.stop));
        EXPECT_TRUE(plan.onForecourt(station.stop));
    }
}

// A driver turns off the street onto the forecourt, crosses it to the entrance and faces the
// gate in the garage's front beyond it; no other building stands on the forecourt.
TEST_P(EachPlanYards, SetTheGarageBehindAForecourtOpenToItsStreet) {
    const CityPlan& plan = GetParam().plan();
    const Builder::CityGarage& garage = plan.garage;
    const Vector2 entrance{CityPlan::garageEntrance.x, CityPlan::garageEntrance.z};
    const Builder::CityForecourt* forecourt = forecourtHolding(plan, entrance);
    ASSERT_NE(forecourt, nullptr);
    EXPECT_TRUE(plan.onStreet(garage.mouth + garage.front * 1)) << "the forecourt opens onto a street";
    EXPECT_TRUE(paved(plan, garage.mouth + garage.front * 3, entrance));
    EXPECT_FALSE(builtOver(plan, forecourt->ground, nullptr));
    EXPECT_TRUE(builtOver(plan, garage.building, nullptr)) << "the garage is a building";
    EXPECT_FALSE(builtOver(plan, garage.building.shrunk(-0.5f), &garage.building))
        << "it stands alone";

    // The gate lies on the garage's front, across the forecourt from the street, wider than a
    // car and ahead of the entrance.
    const Vector2 gateMiddle = (garage.gateFrom + garage.gateTo) * 0.5f;
    EXPECT_TRUE(garage.building.shrunk(-0.01f).contains(gateMiddle));
    EXPECT_FALSE(garage.building.contains(gateMiddle + garage.front * 0.1f));
    EXPECT_GT((garage.gateTo - garage.gateFrom).length(), 4);
    EXPECT_GT(garage.gateHeight, 2.5f);
    const float entranceAhead = (gateMiddle - entrance).dot(garage.front * -1);
    EXPECT_GT(entranceAhead, 2) << "the entrance lies before the gate";
    EXPECT_LT(entranceAhead, 8);
    EXPECT_GT((garage.mouth - entrance).dot(garage.front), 5) << "and off the street";
}

// Each station: a bay beside its street that a car drives into and along, a pump on an island
// beside the station's point and a canopy high over both, nothing built in the bay.
TEST_P(EachPlanYards, GiveEachStationABayWithAPumpUnderACanopy) {
    const CityPlan& plan = GetParam().plan();
    for (const Builder::CityStation& station : plan.stations) {
        SCOPED_TRACE(testing::Message() << "station at " << station.stop.x << ", " << station.stop.y);
        const Builder::CityForecourt* bay = forecourtHolding(plan, station.stop);
        ASSERT_NE(bay, nullptr);
        EXPECT_FALSE(builtOver(plan, bay->ground, nullptr));
        const Vector2 out = wayOut(plan, station.stop);
        ASSERT_GT(out.length(), 0.5f) << "a street beside it";
        EXPECT_NEAR(out.dot(station.along), 0, 1e-5f) << "the street runs past the bay";
        // Room to drive in ahead and out behind, along the street.
        for (float sign : {1.0f, -1.0f})
            EXPECT_TRUE(plan.onForecourt(station.stop + station.along * (sign * 10))) << sign;
        EXPECT_TRUE(paved(plan, station.stop, station.stop + out * 12));

        const float pumpDistance = (station.pump.centre() - station.stop).length();
        EXPECT_GT(pumpDistance, 2);
        EXPECT_LT(pumpDistance, 5);
        EXPECT_TRUE(bay->ground.contains(station.island.centre()));
        for (const GroundRect& part : {station.pump, station.canopy})
            EXPECT_TRUE(overlaps(part, station.island));
        EXPECT_TRUE(station.canopy.contains(station.stop)) << "over the car at the pump";
        EXPECT_GT(station.pumpHeight, 1.2f);
        EXPECT_GT(station.canopyBottom, 4);
        EXPECT_GT(station.canopyTop, station.canopyBottom);
        for (const GroundRect& pillar : station.pillars)
            EXPECT_TRUE(overlaps(pillar, station.island)) << "the pillars stand on the island";
    }
}

INSTANTIATE_TEST_SUITE_P(, EachPlanYards,
                         testing::Values(PlanCase{"sample", &CityPlan::sample},
                                         PlanCase{"small", &CityPlan::small}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SamplePlanYards, HasThreeFillingStationsOnThreeStreets) {
    const auto& stations = CityPlan::sample().stations;
    ASSERT_EQ(stations.size(), 3u);
    for (size_t i = 0; i < stations.size(); ++i)
        for (size_t j = i + 1; j < stations.size(); ++j)
            EXPECT_GT((stations[i].stop - stations[j].stop).length(), 50);
}

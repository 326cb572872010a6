/*
 * Checks the functions that lay out a road network in the construction plane, and the calibration
 * that takes it into the world. The builders place axes through a CityNetworkBuild, whose counter
 * numbers them from 1 in the order they are placed; AddPath then joins axes by those numbers into
 * connections and chords. Calibrate runs on the finished structure and moves its axes in place.
 * Each case starts from an empty Structure, so its numbers are known beforehand.
 */
#include "traffic/CityCalibration.h"
#include "traffic/CityNetworkBuild.h"
#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Traffic::CityNetworkBuild;
using Traffic::Structure;

// Lists the axes in the order the container is walked. Comparing them by index relies on that
// being the order of their ids.
std::vector<Vector2> positions(const Structure& structure) {
    std::vector<Vector2> found;
    for (const auto& [id, axis] : structure.axes) found.push_back({axis.x, axis.y});
    return found;
}

// The check of the size guards the indexing below. An ASSERT leaves only this helper, so the
// caller goes on to its next check. Messages name axis i + 1 because ids start at 1.
void expectPositions(const Structure& structure, const std::vector<Vector2>& expected,
                     const std::string& name) {
    const std::vector<Vector2> found = positions(structure);
    ASSERT_EQ(found.size(), expected.size()) << name;
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].x, expected[i].x, 1e-4f) << name << ", axis " << i + 1;
        EXPECT_NEAR(found[i].y, expected[i].y, 1e-4f) << name << ", axis " << i + 1;
    }
}

TEST(CityNetworkBuild, TheAxisBuildersPlaceTheirAxesInOrderAfterTheCounter) {
    struct Case {
        const char* name;
        std::function<void(CityNetworkBuild&)> build;
        std::vector<Vector2> expected;
    };
    // The angle is -88 degrees in radians. {s, c} and {-c, s} are unit vectors at right angles,
    // the two directions of the turned grid expected below.
    const float s = std::sin(-1.5358897f), c = std::cos(-1.5358897f);
    // Both ChordAxis cases come out 3 apart and centred on the given point: along falling x at 90
    // degrees, along falling y at 0. In the GridAxis case the first count, 2, is the axes in a row
    // and the second, 3, is the rows.
    const std::vector<Case> cases = {
        {"MultiAxis of 2: the ends", [](auto& b) { Traffic::MultiAxis(b, {1, 2}, {5, 10}, 2); },
         {{1, 2}, {5, 10}}},
        {"MultiAxis of 3", [](auto& b) { Traffic::MultiAxis(b, {0, 0}, {10, -4}, 3); },
         {{0, 0}, {5, -2}, {10, -4}}},
        {"ChordAxis at 90 degrees",
         [](auto& b) { Traffic::ChordAxis(b, {10, 20}, 90, 3, 2); }, {{11.5f, 20}, {8.5f, 20}}},
        {"ChordAxis at 0 degrees, 3 axes",
         [](auto& b) { Traffic::ChordAxis(b, {0, 0}, 0, 4, 3); }, {{0, 3}, {0, 0}, {0, -3}}},
        {"GridAxis row by row",
         [](auto& b) { Traffic::GridAxis(b, {0, 0}, {10, 0}, {0, 20}, {10, 20}, 2, 3); },
         {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 20}, {10, 20}}},
        {"SplitAxis at the middle",
         [](auto& b) {
             // SplitAxis finds its ends by number, so axes 1 and 2 must exist first. The new axis
             // becomes number 3, at (0, 0) + 0.5 * (4, 8) = (2, 4).
             Traffic::PlaceAxis(b, {0, 0});
             Traffic::PlaceAxis(b, {4, 8});
             Traffic::SplitAxis(b, 1, 2, 0.5f);
         },
         {{0, 0}, {4, 8}, {2, 4}}},
        {"ChordAxis2D corners",
         [&](auto& b) { Traffic::ChordAxis2D(b, {0, 0}, 3, 6); },
         [&] {
             std::vector<Vector2> grid;
             for (int32_t i = 0; i < 4; ++i)
                 for (int32_t j = 0; j < 4; ++j) {
                     // Both run over -1, -1/3, 1/3 and 1, so the 16 axes span 3 to either side
                     // along one direction and 6 along the other. The inner loop's r changes
                     // fastest, and the order counts in the comparison.
                     const float r = 2 * float(j) / 3 - 1, t = 2 * float(i) / 3 - 1;
                     grid.push_back(Vector2{s, c} * (3 * r) + Vector2{-c, s} * (6 * t));
                 }
             return grid;
         }()},
    };
    for (const Case& c : cases) {
        Structure structure;
        CityNetworkBuild build(structure);
        c.build(build);
        expectPositions(structure, c.expected, c.name);
        EXPECT_EQ(build.counter, int32_t(c.expected.size())) << c.name;
    }
}

TEST(CityNetworkBuild, BuildersRefuseCountsBelowTwoAndMissingAxes) {
    struct Case {
        std::function<void(CityNetworkBuild&)> build;
        std::string failure;
    };
    // In the case of 20 by 20 each count is below 100; only their product, 400, is over the limit.
    const std::vector<Case> cases = {
        {[](auto& b) { Traffic::MultiAxis(b, {0, 0}, {1, 1}, 1); },
         "MultiAxis failed: count below 2"},
        {[](auto& b) { Traffic::MultiAxis(b, {0, 0}, {1, 1}, -3); },
         "MultiAxis failed: count below 2"},
        {[](auto& b) { Traffic::MultiAxis(b, {0, 0}, {1, 1}, 1000000); },
         "MultiAxis failed: count above 100"},
        {[](auto& b) { Traffic::ChordAxis(b, {0, 0}, 0, 3, 1); },
         "ChordAxis failed: count below 2"},
        {[](auto& b) { Traffic::GridAxis(b, {}, {}, {}, {}, 1, 4); },
         "GridAxis failed: count below 2"},
        {[](auto& b) { Traffic::GridAxis(b, {}, {}, {}, {}, 20, 20); },
         "GridAxis failed: count above 100"},
        {[](auto& b) { Traffic::SplitAxis(b, 1, 9, 0.5f); },
         "SplitAxis failed: axis no.9 not found"},
    };
    for (const Case& c : cases) {
        Structure structure;
        CityNetworkBuild build(structure);
        // Gives SplitAxis its first axis, so that the missing no.9 is what fails.
        Traffic::PlaceAxis(build, {0, 0});
        EXPECT_EQ(failureOf([&] { c.build(build); }), c.failure);
        // Only the axis placed beforehand is left: a refusal comes before anything is placed.
        EXPECT_EQ(structure.axes.size(), 1u) << c.failure;
    }
}

TEST(CityNetworkBuild, APathConnectsEveryThreeAxesAlongIt) {
    Structure structure;
    placeAxes(structure, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    EXPECT_EQ(failureOf([&] { Traffic::AddPath(structure, {1, 2}); }),
              "AddPath failed: fewer than 3 axes");
    Traffic::AddPath(structure, {1, 2, 3, 4});
    // Four axes give the connections 1-2-3 and 2-3-4. The refused call before must have left none
    // behind.
    ASSERT_EQ(structure.connections.size(), 2u);
    // New connections go to the front, so the path's first one is at the back.
    EXPECT_EQ(structure.connections.back().axis.id, 2);
    EXPECT_EQ(structure.connections.front().axis.id, 3);
    // The chord from 2 to 3 belongs to both connections but is made once.
    EXPECT_EQ(structure.chords.size(), 3u);
}

TEST(CityNetworkBuild, CalibrationTakesTheFirstReferencePointOntoTheWorldAndReportsIt) {
    Structure structure;
    // Axis 1 stands exactly on the first reference point; axis 2, at zero, will show the offset by
    // itself.
    placeAxes(structure, {{360.635f, 1438.6625f}, {0, 0}});
    testing::internal::CaptureStderr();
    structure.Calibrate();
    const std::string report = testing::internal::GetCapturedStderr();
    // The numbers carry six significant digits, so 1438.6625 appears as 1438.66.
    EXPECT_EQ(report,
              "callibration data: center(Gimbo) == (360.635,1438.66)\n"
              "callibration data: center(Circle) == (-408.64,996.823)\n"
              "counted calliration scaling: 0.988174\n"
              "displace (2 ver's): (-318.486,-1264.35) (-314.745,-1270.8)\n");
    EXPECT_NEAR(structure.scale, 0.98817f, 1e-5f);
    // The offset takes up what scaling leaves over: 37.884 - 0.988174 * 360.635 is about -318.486,
    // the first of the two displacements in the report. The second, from the other point, is not
    // used.
    EXPECT_EQ(structure.offsetX, 37.884f - structure.scale * 360.635f);
    EXPECT_EQ(structure.offsetY, 157.301f - structure.scale * 1438.6625f);
    // C1 lands on W1, and then the fixed correction applies.
    const Traffic::Axis& gimbo = structure.axes.at(1);
    EXPECT_NEAR(gimbo.x, 37.884f * 1.009f + 2.5f, 1e-3f);
    EXPECT_NEAR(gimbo.y, 157.301f * 1.009f - 4.0f, 1e-3f);
    const Traffic::Axis& origin = structure.axes.at(2);
    // Scaling leaves zero at zero, so only the offset and the fixed correction remain.
    EXPECT_NEAR(origin.x, structure.offsetX * 1.009f + 2.5f, 1e-3f);
    EXPECT_NEAR(origin.y, structure.offsetY * 1.009f - 4.0f, 1e-3f);
}

TEST(CityNetworkBuild, AWorldPointMadeIntoTheConstructionPlaneCalibratesBack) {
    // Points of both signs and far from the origin, where a wrong scale would show more than at
    // (0, 0).
    for (const Vector2& world : {Vector2{0, 0}, Vector2{-480.5f, 312.25f}, Vector2{500, -500}}) {
        const Vector2 back = Traffic::calibratedPoint(Traffic::constructionPoint(world));
        EXPECT_NEAR(back.x, world.x, 1e-3f);
        EXPECT_NEAR(back.y, world.y, 1e-3f);
    }
}

}  // namespace

/*
 * Checks the rule lines and the sign made for the sample plan by measuring them against the road
 * network they were laid over. The tests share one plan, one network and one set of rules, the
 * last two built on first use. Helpers put geometric questions to them: which lanes a line
 * crosses, whether a line of some type passes a point, and which speed-limit lines a sampled drive
 * through a junction touches. One test also holds the rules' text against the sample's scene file,
 * so a change to the sample's rules needs that file written again.
 */
#include "builder/CityRules.h"
#include "core/base/GroundPlane.h"
#include "traffic/RuleTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace {

using Builder::CityPlan;
using Builder::CityRoads;
using Builder::CityRules;
using Builder::RoadArm;
using Builder::RoadJunction;
using Builder::RoadLane;
using Formats::RuleBlockDesc;
namespace LineType = PDDCore::LineType;

// The player's car touches a line this close to it.
constexpr float catchRadius = 0.875f;

const CityPlan& plan() {
    return CityPlan::sample();
}

const CityRoads& roads() {
    // Built once and kept, so a lane has one address for the whole run; the tests compare lanes by
    // pointer.
    static const CityRoads made(plan());
    return made;
}

const Formats::RuleSceneDesc& rules() {
    // Only the scene is taken from the temporary CityRules. Being static, it keeps its blocks in
    // place for the helpers that return or collect pointers to them.
    static const Formats::RuleSceneDesc made = CityRules(plan(), roads()).scene;
    return made;
}

// Zero for parallel vectors; the sign tells to which side of a the vector b turns.
float cross(const Vector2& a, const Vector2& b) {
    return a.x * b.y - a.y * b.x;
}

// Where two segments cross, ends included.
std::optional<Vector2> crossing(const Vector2& a, const Vector2& b, const Vector2& c,
                                const Vector2& d) {
    // Solves a + r * t = c + s * u. For (0, 0) to (4, 0) and (1, -1) to (1, 1) the denominator is
    // 8, t = 2 / 8 = 0.25 and u = 4 / 8 = 0.5, so they cross at (1, 0).
    const Vector2 r = b - a, s = d - c;
    const float denominator = cross(r, s);
    // Parallel segments give no crossing, even where they lie on top of each other.
    if (std::fabs(denominator) < 1e-9f) return std::nullopt;
    const float t = cross(c - a, s) / denominator, u = cross(c - a, r) / denominator;
    // The small margin keeps a line that just reaches the other's end from being lost to rounding.
    if (t < -1e-5f || t > 1 + 1e-5f || u < -1e-5f || u > 1 + 1e-5f) return std::nullopt;
    return a + r * t;
}

float distanceTo(const Vector2& p, const Vector2& a, const Vector2& b) {
    return pointSegmentDistance2(p, a, b, (b - a).length());
}

// Whether some segment of a block of one of the types passes that close to the point.
bool lineNear(const Vector2& p, std::initializer_list<int32_t> types, float within) {
    for (const RuleBlockDesc& block : rules().blocks) {
        if (std::find(types.begin(), types.end(), block.type) == types.end()) continue;
        // Written as i + 1 < size because size() - 1 would wrap round for a block without points.
        for (size_t i = 0; i + 1 < block.points.size(); ++i)
            if (distanceTo(p, block.points[i], block.points[i + 1]) < within) return true;
    }
    return false;
}

// Gives the first block of that name, or null if there is none.
const RuleBlockDesc* blockNamed(const std::string& name) {
    for (const RuleBlockDesc& block : rules().blocks)
        if (block.name == name) return &block;
    return nullptr;
}

// The lanes whose middle line a two-point block crosses, with the distance left to the lane's end.
std::vector<std::pair<const RoadLane*, float>> lanesCrossed(const RuleBlockDesc& block) {
    // Only the block's first two points are read, so it must have them. The lane pointers stay
    // valid because roads() keeps its lanes.
    std::vector<std::pair<const RoadLane*, float>> found;
    for (const RoadLane& lane : roads().lanes)
        if (const auto at = crossing(block.points[0], block.points[1], lane.start, lane.end))
            found.emplace_back(&lane, (lane.end - *at).length());
    return found;
}

bool inSlowDistrict(const RoadLane& lane) {
    // The lane's midpoint decides for the whole lane, even if its ends lie in different districts.
    const int32_t district = plan().districtAt((lane.start + lane.end) * 0.5f);
    return plan().districts[size_t(district)].name == CityRules::slowDistrict;
}

// A drive from 15 m before an approach's end through the junction to 15 m into an exit, as the
// road network drives it: straight on, or along a quarter circle.
std::vector<Vector2> drive(const RoadLane& from, const RoadLane& to) {
    // Samples lie at most about 0.25 m apart, well under the catch radius, so a drive cannot step
    // over a line unnoticed.
    constexpr float step = 0.25f, run = 15;
    std::vector<Vector2> points;
    const Vector2 p = from.end, q = to.start, heading = from.direction();
    for (float s = -run; s < 0; s += step) points.push_back(p + heading * s);
    // Where the exit begins, seen from the end of the approach. No sideways offset means straight
    // on; its sign otherwise tells right from left.
    const float forward = (q - p).dot(heading);
    const float sideways = (q - p).dot(from.right());
    if (std::fabs(sideways) < 0.01f) {
        for (float s = 0; s < forward; s += step) points.push_back(p + heading * s);
    } else {
        // The radius is the way forward, which for a quarter circle equals the way sideways. On 12
        // m streets a right turn has forward 3 and sideways 3, so a radius of 3 m; a left turn has
        // 9 and -9, so 9 m around a centre on the left.
        const Vector2 centre = p + from.right() * (sideways > 0 ? forward : -forward);
        const Vector2 v0 = p - centre, v1 = q - centre;
        // 1.6 is just over the quarter circle's 1.5708, which keeps the spacing under a step: a
        // radius of 9 m gives 57.6, so 58 steps along 14.1 m of arc. The loop stops short of q,
        // which the run into the exit adds.
        const int32_t steps = int32_t(forward * 1.6f / step) + 1;
        for (int32_t i = 0; i < steps; ++i) {
            const float angle = 1.5707964f * float(i) / float(steps);
            points.push_back(centre + v0 * std::cos(angle) + v1 * std::sin(angle));
        }
    }
    for (float s = 0; s <= run; s += step) points.push_back(q + to.direction() * s);
    return points;
}

// The speed-limit lines a drive touches, in the order it first touches them.
std::vector<int32_t> speedLinesTouched(const std::vector<Vector2>& points) {
    std::vector<int32_t> types;
    // Each block counts once, though many samples in a row lie near it.
    std::set<const RuleBlockDesc*> seen;
    // Points are the outer loop, so the result follows the drive; lines first touched at the same
    // point come in the order of the blocks.
    for (const Vector2& p : points)
        for (const RuleBlockDesc& block : rules().blocks) {
            if (block.type != LineType::speedLimit40 && block.type != LineType::speedLimitEnd)
                continue;
            if (seen.count(&block) ||
                distanceTo(p, block.points[0], block.points[1]) >= catchRadius)
                continue;
            seen.insert(&block);
            types.push_back(block.type);
        }
    return types;
}

bool contains(const std::vector<int32_t>& types, int32_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

TEST(CityRules, TheSampleFolderHoldsThePlansRulesAndTheyLoad) {
    // Binary mode keeps line endings as they are, since the text is compared byte for byte.
    std::ifstream file(std::string(SAMPLE_GAME_FOLDER) + "/PC/scene.pddscene", std::ios::binary);
    ASSERT_TRUE(file.is_open());
    std::stringstream text;
    text << file.rdbuf();
    // str() returns a copy and leaves the read position alone, so Load below still reads from the
    // start.
    EXPECT_EQ(text.str(), Formats::ruleSceneText(rules()));
    PDDCore::Scene scene;
    EXPECT_NO_THROW(scene.Load(text));
    EXPECT_FALSE(scene.segments.empty());
    EXPECT_EQ(scene.signs.size(), 1u);
}

TEST(CityRules, PutAStopLineAcrossEachApproachOfEveryCrossing) {
    std::set<std::string> names;
    size_t crossings = 0;
    for (const RoadJunction& junction : roads().junctions) crossings += junction.arms.size() == 4;
    for (const RuleBlockDesc& block : rules().blocks) {
        if (block.type != LineType::stop) continue;
        SCOPED_TRACE(block.name);
        EXPECT_TRUE(names.insert(block.name).second) << "unique";
        ASSERT_EQ(block.points.size(), 2u);
        const auto crossed = lanesCrossed(block);
        // Exactly one lane: the line must not reach over the centre line into the opposite lane.
        ASSERT_EQ(crossed.size(), 1u);
        const RoadLane& lane = *crossed[0].first;
        EXPECT_NEAR(crossed[0].second, 2, 1e-3f) << "2 m before the mouth";
        EXPECT_NEAR((block.points[1] - block.points[0]).length(), lane.width, 1e-3f);
        EXPECT_NEAR((block.points[1] - block.points[0]).dot(lane.direction()), 0, 1e-3f);
        const RoadJunction& junction = roads().junctions[lane.toJunction];
        EXPECT_EQ(junction.arms.size(), 4u);
        // Arm numbers count from 1, hence the - 1 to reach the arm.
        EXPECT_EQ(block.name,
                  Builder::stopLineName(junction, junction.arms[size_t(lane.approach - 1)]));
    }
    // Every name was unique and belongs to an arm of a crossing, so four per crossing leaves no
    // approach without its line.
    EXPECT_EQ(names.size(), 4 * crossings);
}

TEST(CityRules, DrawASolidCentreLineOverTheLastStretchOfEachApproach) {
    for (const RoadJunction& junction : roads().junctions)
        for (const RoadArm& arm : junction.arms) {
            // At most half the lane, so the stretches from both ends of a short link do not
            // overlap: a 60 m lane gets 20 m, a 30 m one 15 m. Only points half a metre inside
            // each end are probed.
            const float length = std::min(20.0f, roads().lanes[arm.approach].length() / 2);
            EXPECT_TRUE(lineNear(arm.mouth + arm.direction * 0.5f, {LineType::solid}, 0.01f));
            EXPECT_TRUE(
                lineNear(arm.mouth + arm.direction * (length - 0.5f), {LineType::solid}, 0.01f));
            EXPECT_FALSE(lineNear(arm.mouth - arm.direction * 0.5f, {LineType::solid}, 0.01f))
                << "none inside the junction";
        }
}

TEST(CityRules, LineEveryKerbWithBordersBrokenAtTheMouths) {
    // No border runs on a carriageway.
    for (const RuleBlockDesc& block : rules().blocks) {
        if (block.type != LineType::border) continue;
        for (size_t i = 0; i + 1 < block.points.size(); ++i) {
            const Vector2 a = block.points[i], b = block.points[i + 1];
            // The surface is shrunk by 1 cm so that a border lying right on the carriageway's edge
            // does not count as on it.
            for (float t = 0; t <= 1; t += 0.05f)
                for (const Builder::CityStreet& street : plan().streets)
                    ASSERT_FALSE(street.surface().shrunk(0.01f).contains(a + (b - a) * t))
                        << block.name << " on " << street.name;
        }
    }
    // Along every lane's kerb.
    for (const RoadLane& lane : roads().lanes)
        for (float t = 0; t <= 1; t += 0.1f) {
            // The lane's middle line moved right by half its width is the carriageway's edge.
            const Vector2 kerb =
                lane.start + (lane.end - lane.start) * t + lane.right() * (lane.width / 2);
            ASSERT_TRUE(lineNear(kerb, {LineType::border}, 0.01f));
        }
    for (const RoadJunction& junction : roads().junctions) {
        const float half = CityPlan::streetWidth / 2;
        // Open where a street leaves, closed on the sides where none does.
        Vector2 side{0, 1};
        // Four quarter turns visit each side of the junction's square once.
        for (int quarter = 0; quarter < 4; ++quarter, side = Builder::rightOf(side)) {
            const bool open =
                std::any_of(junction.arms.begin(), junction.arms.end(),
                            [&](const RoadArm& arm) { return arm.direction.dot(side) > 0.99f; });
            // Starts half a metre from the corner, because borders of the neighbouring kerbs may
            // end there and would make an open side look closed. With a half width of 6 m the
            // probes run from -5.5 to 5.5.
            for (float s = -half + 0.5f; s < half; s += 1)
                ASSERT_EQ(lineNear(junction.centre + side * half + Builder::rightOf(side) * s,
                                   {LineType::border}, 0.01f),
                          !open)
                    << junction.number;
        }
    }
}

TEST(CityRules, SlowTheDistrictFromWhereverADriveEntersItToWhereItLeaves) {
    // Counted so that the test cannot pass without a single drive across the district's edge.
    size_t entering = 0, leaving = 0;
    for (const RoadJunction& junction : roads().junctions)
        for (const RoadArm& arm : junction.arms)
            for (const RoadArm* exit :
                 {junction.straightFrom(arm), junction.leftFrom(arm), junction.rightFrom(arm)}) {
                // A T-junction or a corner lacks some of the three turns.
                if (!exit) continue;
                const RoadLane &from = roads().lanes[arm.approach], &to = roads().lanes[exit->exit];
                const std::vector<int32_t> touched = speedLinesTouched(drive(from, to));
                SCOPED_TRACE(testing::Message() << "junction " << junction.number << " from "
                                                << arm.number << " to " << exit->number);
                const bool wasIn = inSlowDistrict(from), isIn = inSlowDistrict(to);
                if (!wasIn && isIn) {
                    ++entering;
                    // The 40 line has to come first, not merely somewhere along the way.
                    ASSERT_FALSE(touched.empty());
                    EXPECT_EQ(touched.front(), LineType::speedLimit40);
                }
                if (wasIn && !isIn) {
                    ++leaving;
                    EXPECT_TRUE(contains(touched, LineType::speedLimitEnd));
                }
                // Holds for drives that stay inside or outside as well: one that ends in the
                // district touches no end line, one that ends outside touches no 40 line.
                EXPECT_FALSE(
                    contains(touched, isIn ? LineType::speedLimitEnd : LineType::speedLimit40));
            }
    EXPECT_GT(entering, 0u);
    EXPECT_GT(leaving, 0u);
}

TEST(CityRules, ForbidTheLeftTurnAheadOfTheGarage) {
    ASSERT_EQ(rules().signs.size(), 1u);
    const PDDCore::Sign& sign = rules().signs[0];
    EXPECT_EQ(sign.type, PDDCore::SignType::noLeftTurn);
    // The sign refers to its two lines by name, so both names must be found among the blocks.
    const RuleBlockDesc* watchIn = blockNamed(sign.controllerA);
    const RuleBlockDesc* watchOut = blockNamed(sign.controllerB);
    ASSERT_TRUE(watchIn && watchOut);
    for (const RuleBlockDesc* block : {watchIn, watchOut}) {
        EXPECT_EQ(block->type, LineType::shortDashes);
        // A line across one lane only is not touched by cars keeping to the opposite lane.
        EXPECT_EQ(lanesCrossed(*block).size(), 1u) << block->name;
    }

    // Controller A crosses the lane the garage opens onto, 10 m before its stop line.
    const Vector2 garage{CityPlan::garageEntrance.x, CityPlan::garageEntrance.z};
    const RoadLane& approach = roads().nearestLane(garage);
    const RoadJunction& junction = roads().junctions[approach.toJunction];
    const RoadArm& arm = junction.arms[size_t(approach.approach - 1)];
    EXPECT_EQ(sign.name, "noLeft_" + std::to_string(junction.number));
    EXPECT_EQ(sign.controllerA,
              "approach" + std::to_string(arm.number) + "_" + std::to_string(junction.number));
    EXPECT_EQ(lanesCrossed(*watchIn)[0].first, &approach);
    // The stop line lies 2 m before the lane's end, so 10 m ahead of it leaves 12 m.
    EXPECT_NEAR(lanesCrossed(*watchIn)[0].second, 12, 1e-3f);

    // Controller B crosses the exit on the left, 5 m into it.
    const RoadArm* left = junction.leftFrom(arm);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(sign.controllerB,
              "exit" + std::to_string(left->number) + "_" + std::to_string(junction.number));
    const RoadLane& exit = roads().lanes[left->exit];
    EXPECT_EQ(lanesCrossed(*watchOut)[0].first, &exit);
    // lanesCrossed gives the distance left to the lane's end, so it is taken from the length: on a
    // 60 m exit, 55 m left means 5 m driven.
    EXPECT_NEAR(exit.length() - lanesCrossed(*watchOut)[0].second, 5, 1e-3f);
}

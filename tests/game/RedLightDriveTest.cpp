// The red light in the real game: the taxi driven by its own keys and physics through the
// sample's four-way junctions, with the junction's lights running as the traffic runs them.
// "проезд на красный свет" comes exactly when the car enters on red.
#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "builder/CityRules.h"
#include "builder/SampleScenes.h"
#include "car/Car.h"
#include "game/CarCatalog.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"
#include "traffic/Checkers.h"
#include "traffic/PDDCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Builder::RoadArm;
using Builder::RoadJunction;
using Builder::RoadLane;

enum class Move { straight, left, right };
enum class Entry { green, red, greenBeforeChange };

const char* nameOf(Move move) {
    return move == Move::straight ? "straight" : move == Move::left ? "left" : "right";
}

const char* nameOf(Entry entry) {
    return entry == Entry::green ? "green" : entry == Entry::red ? "red" : "green before the change";
}

// The point halfway along a turn from the approach's mouth into the exit: the middle of the
// quadratic curve whose control point is where the two lanes' middle lines meet.
Vector2 turnMiddle(const RoadLane& in, const RoadLane& out) {
    const Vector2 d = in.direction(), e = out.direction();
    const Vector2 ab = out.start - in.end;
    const float across = d.x * e.y - d.y * e.x;
    const Vector2 control = in.end + d * ((ab.x * e.y - ab.y * e.x) / across);
    return in.end * 0.25f + control * 0.5f + out.start * 0.25f;
}

// One game for the whole table: a new game's car, put 8 m before each approach's stop line and
// driven through its junction.
class RedLightDrive : public testing::Test {
protected:
    static void SetUpTestSuite() {
        harness = std::make_unique<GameHarness>();
        ASSERT_TRUE(harness->startNewGame(0, true));
        ASSERT_TRUE(harness->playLevel());
    }
    static void TearDownTestSuite() { harness.reset(); }

    // The frames, counted from the start of the drive, in which a red light was recorded.
    static std::vector<int32_t> redLightsDriving(const RoadJunction& junction, const RoadArm& arm,
                                                 Move move, Entry entry) {
        GameHarness& game = *harness;
        const RoadArm& exitArm = *(move == Move::straight ? junction.straightFrom(arm)
                                   : move == Move::left   ? junction.leftFrom(arm)
                                                          : junction.rightFrom(arm));
        const RoadLane& in = roads().lanes[arm.approach];
        const RoadLane& out = roads().lanes[exitArm.exit];
        const Vector2 along = in.direction();
        const Vector2 from = in.end - along * (Builder::CityRules::stopLineBeforeMouth + 8);
        const float height = Builder::startPlace(Builder::CityPlan::chosen()).translation.y;
        game.car()->setTransform(Builder::looking({from.x, height, from.y}, {along.x, 0, along.y}));

        Traffic::SemaphorHost& lights = AIBubble::instance()->structure.hosts.at(junction.number);
        const int32_t phase = lights.stopLines.at(Builder::stopLineName(junction, arm));
        // The lights run on to 1 s into the phase wanted, which leaves 10.5 s of it.
        const int32_t wanted = entry == Entry::red ? 3 - phase : phase;
        const auto justInto = [&] {
            return lights.currentPhase == wanted && !lights.inTransition && lights.timer > 1 &&
                   lights.timer < 1 + GameHarness::frameTime * 1.5f;
        };
        while (!justInto()) lights.Update(GameHarness::frameTime);
        game.game().violationMessageTimer = 0;
        game.game().pendingViolations = 0;
        // The table's drives would empty the tank and end in the towing prompt.
        CarCatalogEntry& car = GameProcess::instance().catalogue.at(size_t(game.game().carIndex));
        car.fuel = car.tankCapacity;
        game.frames(1);

        std::vector<Vector2> way = {in.end};
        if (move != Move::straight) way.push_back(turnMiddle(in, out));
        way.push_back(out.start + out.direction() * 3);
        way.push_back(out.start + out.direction() * 7);

        const PDDCore::LineSegment* stopLine = nullptr;
        for (const PDDCore::LineSegment& segment : PDDCore::core().scene.segments)
            if (segment.lineName == Builder::stopLineName(junction, arm)) stopLine = &segment;
        EXPECT_NE(stopLine, nullptr);
        bool onLine = false;
        int32_t frame = 0;
        std::vector<int32_t> redLights;
        game.play().afterFrame = [&](double) {
            ++frame;
            // A pedestrian hailing the taxi on the way is refused.
            if (GameProcess::instance().briefingPending) game.press("menuESC");
            if (game.game().pendingViolations & DrivingRules::redLightViolation)
                redLights.push_back(frame);
            game.game().pendingViolations = 0;
            // The drive stands the traffic still; its lights go on as the traffic would run them.
            lights.Update(GameHarness::frameTime);
            // Just reached on green, the light turns yellow on the next step.
            if (entry == Entry::greenBeforeChange && !onLine && stopLine &&
                PDDCore::AgentTouchesLine(*PDDCore::core().player.Get(), *stopLine)) {
                onLine = true;
                lights.Update(lights.phaseTime - lights.timer - GameHarness::frameTime / 2);
            }
        };
        EXPECT_TRUE(game.driveTo(way, 30));
        game.play().afterFrame = nullptr;
        if (entry == Entry::greenBeforeChange) {
            EXPECT_TRUE(onLine) << "the line was not reached";
        }
        return redLights;
    }

    static const Builder::CityRoads& roads() {
        static const Builder::CityRoads made(Builder::CityPlan::chosen());
        return made;
    }

    static std::unique_ptr<GameHarness> harness;
};

std::unique_ptr<GameHarness> RedLightDrive::harness;

// The junction table in shares that run side by side, each in a game of its own.
constexpr int32_t junctionShares = 4;

class RedLightJunctions : public RedLightDrive, public testing::WithParamInterface<int32_t> {};

// Every approach of every four-way junction, entering well inside green or well inside red and
// going straight, left or right: the red light is recorded once on red, never on green. The moves
// and the light turn from approach to approach and from junction to junction, so that each
// approach's direction meets every move on green and on red, and each junction both lights.
TEST_P(RedLightJunctions, EveryApproachIsRedOnlyOnRed) {
    const Move moves[] = {Move::straight, Move::left, Move::right};
    int32_t drives = 0;
    for (const RoadJunction& junction : roads().junctions) {
        if (junction.arms.size() != 4 || junction.number % junctionShares != GetParam()) continue;
        for (const RoadArm& arm : junction.arms) {
            const Move move = moves[(arm.number + junction.number) % 3];
            const Entry entry = (arm.number + junction.number) % 2 ? Entry::red : Entry::green;
            SCOPED_TRACE(testing::Message() << "junction " << junction.number << ", arm "
                                            << arm.number << ", " << nameOf(move) << " on "
                                            << nameOf(entry));
            EXPECT_EQ(redLightsDriving(junction, arm, move, entry).size(),
                      entry == Entry::red ? 1u : 0u);
            ++drives;
        }
    }
    EXPECT_GT(drives, 0);
}

INSTANTIATE_TEST_SUITE_P(Share, RedLightJunctions, testing::Range(0, junctionShares));

// The junction on the start's street east of the start: entering each approach on green one
// step before the light turns yellow is no breach.
TEST_F(RedLightDrive, EnteringOnGreenJustBeforeTheChangeIsNoBreach) {
    const ::Transform start = Builder::startPlace(Builder::CityPlan::chosen());
    const RoadLane& startLane = roads().nearestLane({start.translation.x, start.translation.z});
    const RoadJunction& junction = roads().junctions[startLane.toJunction];
    ASSERT_EQ(junction.arms.size(), 4u);
    for (const RoadArm& arm : junction.arms)
        for (const Move move : {Move::straight, Move::left, Move::right}) {
            SCOPED_TRACE(testing::Message() << "junction " << junction.number << ", arm "
                                            << arm.number << ", " << nameOf(move));
            EXPECT_EQ(redLightsDriving(junction, arm, move, Entry::greenBeforeChange),
                      std::vector<int32_t>{});
        }
}

}  // namespace

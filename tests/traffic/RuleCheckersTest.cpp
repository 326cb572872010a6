#include "traffic/AIBubble.h"
#include "traffic/RuleCoreFixture.h"
#include "traffic/Structure.h"
#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

namespace {

namespace LineType = PDDCore::LineType;

// A stop line "slA" across x = 0 from x -3 to 3, guarded by one controller that lets it be
// crossed in phase 1.
class StopLineCrossing : public RuleCoreTest {
protected:
    StopLineCrossing() {
        addLine("slA", LineType::stop, {{-3, 0}, {3, 0}});
        Traffic::SemaphorHost& controller = lights.hosts[1];
        controller.Setup(10, 1);
        controller.stopLines = {{"slA", 1}};
    }

    // The rule ids of driving along x = 0 from z -10 to 10 at that speed, frame by frame.
    std::vector<std::string> cross(float speed) {
        for (float z = -10; z <= 10; z += speed * frame) stepAt(0, z, speed);
        return drained();
    }

    Traffic::Structure lights;
};

TEST_F(StopLineCrossing, RedLightsAndFastCrossingsReport) {
    using Ids = std::vector<std::string>;
    const struct {
        float speed;
        int32_t phase;
        bool lightsKnown;
        Ids ids;
    } cases[] = {
        {4, 2, true, {"semaphore"}},
        {4, 1, true, {}},
        {10, 2, true, {"semaphore", "stopLine"}},  // newest first
        {0.5f, 2, true, {"semaphore"}},  // 3.5 s on the line: one crossing, one call
        {5.0f, 1, true, {}},
        {5.01f, 1, true, {"stopLine"}},
        {4, 2, false, {}},  // no traffic bubble: no controllers
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.speed << " m/s in phase " << each.phase
                                        << (each.lightsKnown ? "" : " without controllers"));
        PDDCore::CreateCheckers(core.checkers);  // no silence left from the case before
        lights.hosts[1].currentPhase = each.phase;
        core.controllers = each.lightsKnown ? &lights : nullptr;
        EXPECT_EQ(cross(each.speed), each.ids);
    }
}

TEST_F(StopLineCrossing, TheTrafficBubblesControllersAreAsked) {
    const Base::RCRef<AIBubble> bubble(new AIBubble);
    Traffic::SemaphorHost& controller = bubble->structure.hosts[7];
    controller.stopLines = {{"slA", 2}};
    controller.currentPhase = 1;
    EXPECT_EQ(cross(4), std::vector<std::string>{"semaphore"});
}

// Reached on green, the line stays passable while the light changes under the car: at a walk,
// at 18 km/h, and for a car that waits on the line through the change-over before it drives on.
TEST_F(StopLineCrossing, ALineReachedOnGreenIsNoBreachWhenTheLightChangesOnIt) {
    const struct {
        float speed;
        float wait;  // seconds standing on the line after the change-over began
    } cases[] = {{0.5f, 0}, {5, 0}, {5, 3}};
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.speed << " m/s, " << each.wait << " s on it");
        PDDCore::CreateCheckers(core.checkers);
        Traffic::SemaphorHost& controller = lights.hosts[1];
        controller.currentPhase = 1;
        controller.inTransition = false;
        core.controllers = &lights;
        bool changed = false;
        for (float z = -10; z <= 10; z += each.speed * frame) {
            stepAt(0, z, each.speed);
            if (changed || !PDDCore::AgentTouchesLine(player(), core.scene.segments[0])) continue;
            // The change-over begins the step after the car reached the line.
            controller.currentPhase = 2;
            controller.inTransition = true;
            changed = true;
            for (float waited = 0; waited < each.wait; waited += frame) stepAt(0, z, 0);
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(drained(), std::vector<std::string>{});
    }
}

// At a low frame rate a car runs over the 1.75 m the line reaches across in fewer steps than
// one: 19 and 33 km/h at 60, 10, 5, 3 and 2 frames a second. Red is called once, green never.
TEST_F(StopLineCrossing, ARedLineIsCalledAtEveryFrameRate) {
    for (const float speed : {5.3f, 9.2f})
        for (const float step : {1.0f / 60, 0.1f, 0.2f, 1.0f / 3, 0.5f})
            for (const int32_t phase : {1, 2}) {
                SCOPED_TRACE(testing::Message() << speed << " m/s, steps of " << step
                                                << " s, phase " << phase);
                PDDCore::CreateCheckers(core.checkers);
                lights.hosts[1].currentPhase = phase;
                core.controllers = &lights;
                // Starting off the grid of steps, so that no step lands on the line.
                for (float z = -10.37f; z <= 10; z += speed * step) stepAt(0, z, speed, step);
                std::vector<std::string> ids = drained();
                std::erase(ids, "stopLine");
                EXPECT_EQ(ids, phase == 2 ? std::vector<std::string>{"semaphore"}
                                          : std::vector<std::string>{});
            }
}

// A car that ran onto a red line and stands on it, a passenger getting in or the way ahead
// blocked, has made one breach however long it stands there; a new stay is a new breach.
TEST_F(StopLineCrossing, AStayOnARedLineIsCalledOnce) {
    lights.hosts[1].currentPhase = 2;
    core.controllers = &lights;
    for (float z = -10; z < 0; z += frame) stepAt(0, z, 1);
    for (float stood = 0; stood < 10; stood += frame) stepAt(0, 0, 0);
    EXPECT_EQ(drained(), std::vector<std::string>{"semaphore"});
    for (float z = 0; z > -10; z -= frame) stepAt(0, z, 1);
    for (float z = -10; z < 0; z += frame) stepAt(0, z, 1);
    EXPECT_EQ(drained(), std::vector<std::string>{"semaphore"});
}

// The far end of the oncoming way's stop line lies on the road's middle: a car going the other way
// over it, along the middle line or through it, has not crossed a line of its own way.
TEST_F(StopLineCrossing, OnlyARedLineAcrossTheCarsOwnWayIsCalled) {
    using Ids = std::vector<std::string>;
    const struct {
        float x;
        float way;  // +1 the way the line stops, -1 the other
        bool called;
    } cases[] = {
        {0, 1, true},
        {3.3f, 1, true},  // the body over the line's end
        {0, -1, false},
        {3.3f, -1, false},
    };
    lights.hosts[1].currentPhase = 2;
    core.controllers = &lights;
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << "along x = " << each.x << ", way " << each.way);
        PDDCore::CreateCheckers(core.checkers);
        for (float z = -10; z <= 10; z += 4 * frame) stepAt(each.x, z * each.way, 4);
        EXPECT_EQ(drained(), each.called ? Ids{"semaphore"} : Ids{});
    }
}

// A car put down beyond a red line (a tow, a new drive) has not driven over it.
TEST_F(StopLineCrossing, ACarPutDownBeyondARedLineHasNotCrossedIt) {
    lights.hosts[1].currentPhase = 2;
    core.controllers = &lights;
    stepAt(0, -10);
    stepAt(0, 10);
    EXPECT_EQ(drained(), std::vector<std::string>{});
}

TEST_F(RuleCoreTest, ACheckerThatReportedChecksAgainOnTheFourthHalfSecondAfter) {
    addLine("edge", LineType::border, {{-5, 0}, {5, 0}});
    std::vector<int32_t> reporting;
    for (int32_t step = 0; step < 9; ++step) {
        stepAt(0, 0, 0, 0.5f);
        if (!drained().empty()) reporting.push_back(step);
    }
    EXPECT_EQ(reporting, (std::vector<int32_t>{0, 4, 8}));
}

TEST_F(RuleCoreTest, ABorderAndASolidLineTouchedTogetherGiveBoth) {
    addLine("edge", LineType::border, {{-5, 0}, {5, 0}});
    addLine("centre", LineType::solid, {{-5, 0.5f}, {5, 0.5f}});
    stepAt(0, 0.2f);
    EXPECT_EQ(drained(), (std::vector<std::string>{"solid", "borderLine"}));
    // Each keeps its own silence.
    stepAt(0, 0.2f);
    EXPECT_TRUE(drained().empty());
}

TEST_F(RuleCoreTest, SpeedLimitLinesSetTheLimitAlsoWhileSilent) {
    addLine("zone40", LineType::speedLimit40, {{-5, 10}, {5, 10}});
    addLine("zone20", LineType::speedLimit20, {{-5, 20}, {5, 20}});
    addLine("zoneEnd", LineType::speedLimitEnd, {{-5, 30}, {5, 30}});
    stepAt(0, 10, 15);
    EXPECT_EQ(player().maxSpeed, 11.111112f);
    EXPECT_EQ(drained(), std::vector<std::string>{"speedLimit"});
    stepAt(0, 20, 15);
    EXPECT_EQ(player().maxSpeed, 5.555556f);
    stepAt(0, 30, 15);
    EXPECT_EQ(player().maxSpeed, 16.666668f);
    EXPECT_TRUE(drained().empty());

    // Once silent no more, only a speed above the limit reports; the limit stays off the line.
    stepAt(0, 40, 16.666668f, 2);
    EXPECT_TRUE(drained().empty());
    stepAt(0, 40, 16.67f);
    EXPECT_EQ(drained(), std::vector<std::string>{"speedLimit"});
}

// A no-left-turn sign whose approach is the line at z 0 and whose exit is the line at x 50.
class TurnWatch : public RuleCoreTest {
protected:
    TurnWatch() {
        addLine("approach", LineType::solid, {{-3, 0}, {3, 0}});
        addLine("exit", LineType::solid, {{50, -3}, {50, 3}});
        core.scene.signs.push_back({PDDCore::SignType::noLeftTurn, "noLeft", 0, "approach", "exit"});
        core.checkers.ResetAll(core);
    }

    void approach() { stepAt(0, 0); }
    void exit() { stepAt(50, 0); }
    void wait(float seconds) { stepAt(25, 25, 0, seconds); }
    const PDDCore::Checkers::ForbiddenTurns::Watch& watch() {
        return dynamic_cast<PDDCore::Checkers::ForbiddenTurns&>(*core.checkers.checkers[1])
            .watches.at(0);
    }
    // The turn's reports alone: the lines are solid ones too.
    std::vector<std::string> turnReports() {
        std::vector<std::string> ids = drained();
        std::erase(ids, "solid");
        return ids;
    }
};

TEST_F(TurnWatch, TheExitWithin10sOfTheApproachReports) {
    approach();
    EXPECT_TRUE(watch().armed);
    wait(9);
    exit();
    EXPECT_EQ(turnReports(), std::vector<std::string>{"3.18.1-2"});
    EXPECT_FALSE(watch().armed);
}

TEST_F(TurnWatch, TheExitAfter12sOnlyDisarms) {
    approach();
    wait(12);
    exit();
    EXPECT_TRUE(turnReports().empty());
    EXPECT_FALSE(watch().armed);
    EXPECT_EQ(watch().elapsed, 0);
}

TEST_F(TurnWatch, TheExitAloneDoesNothing) {
    exit();
    EXPECT_TRUE(turnReports().empty());
    EXPECT_FALSE(watch().armed);
}

TEST_F(TurnWatch, AMissingChainIsSaidOncePerScene) {
    core.scene.signs[0].controllerA = "nowhere";
    testing::internal::CaptureStderr();
    approach();
    approach();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no chain found: \"nowhere\"\n");
    EXPECT_FALSE(watch().armed);
}

TEST_F(TurnWatch, AChainPastTheSegmentsFails) {
    core.scene.chains["approach"].push_back(2);
    EXPECT_EQ(failureOf([&] { wait(1); }), "Internal error: line not found in chain");
}

}  // namespace

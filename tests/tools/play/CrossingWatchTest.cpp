// The ride log's watch of stop-line crossings in the real game: the taxi carried along the path a
// real-time ride took over the stop line of junction 40's arm 3 at the start of a right turn,
// with that line's light held at each moment of its cycle, the police watching or not.
#include "builder/CityPlan.h"
#include "builder/SampleScenes.h"
#include "car/Car.h"
#include "car/CarHUD.h"
#include "car/CarModel.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "support/GameHarness.h"
#include "tools/play/RideWatch.h"
#include "traffic/AIBubble.h"
#include "traffic/Structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace DrivingRules;

constexpr float degrees = 3.14159265f / 180;
const std::string crossedLine = "sl3_40_1";
constexpr int32_t crossedJunction = 40;

// The ride's frames over the line, about every 0.2 s: time (s), place on the ground (m), heading
// (degrees, 0 along +z, 90 along +x) and road speed (km/h). The centre crosses the line at 297 s.
struct Pose {
    float time, x, z, heading, kmh;
};
const Pose ridePath[] = {
    {295.43f, -107.54f, -26.70f, 8.2f, 26.4f},  {295.64f, -107.38f, -25.39f, 6.5f, 27.4f},
    {295.86f, -107.31f, -23.97f, 6.0f, 29.8f},  {296.12f, -106.83f, -22.34f, 13.6f, 33.1f},
    {296.37f, -106.26f, -20.69f, 16.2f, 34.5f}, {296.59f, -105.94f, -19.40f, 15.4f, 31.3f},
    {296.80f, -105.71f, -18.49f, 14.6f, 26.4f}, {297.03f, -105.53f, -17.81f, 15.3f, 21.0f},
    {297.26f, -105.18f, -17.30f, 22.1f, 19.3f}, {297.49f, -104.97f, -17.04f, 26.6f, 17.0f},
    {297.70f, -104.73f, -16.87f, 30.8f, 18.8f}, {297.92f, -104.38f, -16.64f, 36.8f, 22.1f},
    {298.16f, -103.90f, -16.21f, 40.0f, 25.8f}, {298.37f, -103.35f, -15.73f, 44.2f, 27.9f},
};

// The ride's pose at a time between its first and last frame, each part taken linearly.
Pose poseAt(float time) {
    size_t i = 1;
    while (i + 1 < std::size(ridePath) && ridePath[i].time < time) ++i;
    const Pose &a = ridePath[i - 1], &b = ridePath[i];
    const float s = std::clamp((time - a.time) / (b.time - a.time), 0.0f, 1.0f);
    const auto mix = [s](float u, float v) { return u + (v - u) * s; };
    return {time, mix(a.x, b.x), mix(a.z, b.z), mix(a.heading, b.heading), mix(a.kmh, b.kmh)};
}

// A moment of the light's cycle as the line's controller stands in it: its current phase (the
// line's own or the other), whether it is changing over and how far into the phase or change.
struct LightMoment {
    bool linesPhase;
    bool inTransition;
    float timer;  // s
};

struct Case {
    const char* name;
    LightMoment moment;
    bool policeWatching;
    const char* lamps;  // the light's state as the ride log names it
    bool captioned, fined;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The cycle of 12 s phases, their last 1.5 s ending, and 2 s change-overs. The rules count a line
// red once its controller is in another phase: from the start of the change-over away from it
// (the lamps yellow) until the change-over back to it begins (red and yellow).
const Case cases[] = {
    {"Red", {false, false, 6}, false, "red", true, false},
    {"RedSeenByThePolice", {false, false, 6}, true, "red", false, true},
    {"Yellow", {false, true, 1}, false, "yellow", true, false},
    {"RedAndYellow", {true, true, 1}, false, "red+yellow", false, false},
    {"Green", {true, false, 5}, false, "green", false, false},
    {"GreenEnding", {true, false, 11.2f}, false, "green ending", false, false},
};

class CrossingWatchOnTheRidePath : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        harness = std::make_unique<GameHarness>();
        ASSERT_TRUE(harness->startNewGame(0, true));
        ASSERT_TRUE(harness->playLevel());
    }
    static void TearDownTestSuite() { harness.reset(); }

    // The car stood at the ride's pose, held at its road speed, the line's light held at the
    // moment and the police's attention full or none, for one frame.
    static void frameAt(const Pose& pose, const LightMoment& moment, bool policeWatching) {
        Car& car = *harness->car();
        const float height = Builder::startPlace(Builder::CityPlan::chosen()).translation.y;
        const float heading = pose.heading * degrees;
        car.setTransform(Builder::looking({pose.x, height, pose.z},
                                          {std::sin(heading), 0, std::cos(heading)}));
        car.paused = true;
        car.model->driveLine.filteredShaftSpeed = pose.kmh / 3.6f / 0.3f;
        Traffic::SemaphorHost& lights = AIBubble::instance()->structure.hosts.at(crossedJunction);
        const int32_t phase = lights.stopLines.at(crossedLine);
        lights.currentPhase = moment.linesPhase ? phase : 3 - phase;
        lights.inTransition = moment.inTransition;
        lights.timer = moment.timer;
        lights.Update(0);
        if (auto* hud = dynamic_cast<CarHUD*>(liveEntity("glob\\CarHUD").get()))
            hud->policeAttention = policeWatching ? 1.0f : 0.0f;
        if (policeWatching) GameProcess::instance().policeSightTimer = catchAfter;
        // The fine window is read and closed at once, as the ride's player does.
        if (harness->state() == TrafficFine) harness->press("menuEnter");
        harness->frames(1);
    }

    static std::unique_ptr<GameHarness> harness;
};

std::unique_ptr<GameHarness> CrossingWatchOnTheRidePath::harness;

// The ride log tells the crossing with the lamps it was made on, and the game's call of it: the
// caption, or on a red seen by the police the fine that takes the caption's place.
TEST_P(CrossingWatchOnTheRidePath, TellsTheLightAndTheGamesCall) {
    const Case& c = GetParam();
    Game& game = harness->game();
    int32_t& money = PlayerStats::instance().money;
    money = 1000;
    // Standing before the line outlasts the rules' silence after an earlier call.
    for (float waited = 0; waited < 2.5f; waited += GameHarness::frameTime)
        frameAt(ridePath[0], c.moment, false);
    game.violationMessageTimer = 0;
    game.pendingViolations = 0;

    CrossingWatch watch;
    harness->play().afterFrame = [&](double) { watch.afterFrame(harness->play()); };
    const float start = ridePath[0].time, end = std::end(ridePath)[-1].time;
    for (float t = start; t <= end; t += GameHarness::frameTime)
        frameAt(poseAt(t), c.moment, c.policeWatching);
    frameAt(poseAt(end), c.moment, false);
    harness->play().afterFrame = nullptr;

    ASSERT_EQ(watch.crossings.size(), 1u);
    const CrossingWatch::Crossing& crossing = watch.crossings.front();
    EXPECT_EQ(crossing.line, crossedLine);
    EXPECT_EQ(crossing.light, c.lamps);
    EXPECT_EQ(crossing.lightAtTouch, c.lamps);
    EXPECT_EQ(crossing.captioned, c.captioned);
    EXPECT_EQ(crossing.fined, c.fined);
    EXPECT_EQ(watch.captions.size(), c.captioned ? 1u : 0u);
    EXPECT_EQ(watch.fines.size(), c.fined ? 1u : 0u);
    EXPECT_EQ(money, c.fined ? 700 : 1000);
}

INSTANTIATE_TEST_SUITE_P(Moments, CrossingWatchOnTheRidePath, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace

#include "car/CarSharedState.h"
#include "game/Game.h"
#include "game/Level.h"
#include "platform/VirtualKeys.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficContact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Traffic::GraphNode;
using Traffic::TrafficAgent;
using TrafficContactFixture::kinds;

constexpr float kmh = 1 / 3.6f;
constexpr float degrees = 3.14159265f / 180;

struct Approach {
    const char* name;
    float angle;   // of the hatch's heading to the standing car's, degrees; towards the kerb
    // Of the aimed point from the standing car's side to the road's middle, metres; the car's
    // centre when negative.
    float aside;
    float onward;  // the least way on in the 5 s after the contact, metres
    // From a standstill to the contact: the hatch reaches the car at 10 to 20 km/h.
    float runUp;
    // Of the standing car's side from the kerb face, metres; on its lane's centre when negative.
    float kerbGap;
    // Of the kerb-side pavement ahead of the standing car kept clear of standing props, metres,
    // for a hatch that runs on up the pavement; 0 leaves the car where it stands.
    float clearAhead = 0;
};

// From behind at two speeds, at 30 degrees into the car on its lane and into one at the kerb,
// and a slide along its side: by the start, where the hatch runs on up the pavement into the gap
// between a prop and the facade behind it, and beside a pavement that holds no prop for it to
// meet.
const Approach approaches[] = {{"BackSlow", 0, -1, 15, 2, -1},
                               {"Back", 0, -1, 15, 3.5f, -1},
                               {"SideAt30Degrees", 30, -1, 0, 3, -1},
                               {"GlancingAt12Degrees", 12, 0.3f, 5, 3, -1},
                               {"GlancingAt12DegreesOnAClearPavement", 12, 0.3f, 5, 3, -1, 55},
                               {"AtTheKerbAt30Degrees", 30, -1, 0, 3, 0.15f}};

class TrafficContactApproach
    : public TrafficContact,
      public testing::WithParamInterface<std::tuple<const char*, size_t>> {
protected:
    TrafficContactApproach()
        : TrafficContact(std::get<0>(GetParam()), approaches[std::get<1>(GetParam())].clearAhead) {
        testing::internal::CaptureStderr();
    }
    // ODE's mark of bodies deep inside each other.
    void TearDown() override {
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("LCP internal error"),
                  std::string::npos);
    }
};

// Driven from a standstill into the standing car with the throttle held: it reaches it at 10 to
// 20 km/h and pushes it on, rolling, slides off it, or stops against it held by the kerb; once
// stopped, reversing takes it back out.
TEST_P(TrafficContactApproach, TheHatchPushesOnGlancesOffOrStopsAtAStandingCarAndBacksAwayFree) {
    ASSERT_TRUE(standing) << "no free car of the kind";
    const size_t row = std::get<1>(GetParam());
    const Approach& approach = approaches[row];
    if (approach.kerbGap >= 0) {
        moveToKerb(approach.kerbGap);
        const Vector3 right{std::cos(agent->heading), 0, -std::sin(agent->heading)};
        const float gap = kerbAside(standing->getPosition(), right) -
                          standing->shape->extents.halfExtents.x;
        EXPECT_GE(gap, 0) << "over the kerb";
        EXPECT_LE(gap, 0.3f) << "off the kerb";
    }
    const Vector3 forward{std::sin(agent->heading), 0, std::cos(agent->heading)};
    const Vector3 left{-forward.z, 0, forward.x};
    const Vector3 standingHalf = standing->shape->extents.halfExtents;
    const Vector3 hatchHalf = car->getBounds().halfExtents;
    const float angle = approach.angle * degrees;
    const float heading = agent->heading + angle;
    // The hatch's front first meets the car's rear or side on the line to the aimed point.
    Vector3 aimed = agent->position;
    float reach = hatchHalf.z;
    if (approach.aside < 0) {
        reach += angle > 0 ? std::min(standingHalf.z / std::cos(angle),
                                      standingHalf.x / std::sin(angle))
                           : standingHalf.z;
    } else {
        aimed = aimed + forward * standingHalf.z + left * (standingHalf.x + approach.aside);
        reach += (hatchHalf.x - approach.aside * std::cos(angle)) / std::sin(angle);
    }
    car->setTransform(placeBehind(aimed, heading, reach + approach.runUp));
    holdCameraAbove(agent->position);
    run(0.5f);
    // The level has loaded what the view from there wants: its kerbs are there in every run.
    Level::live()->updateLod(rowOf(camera->matrix, 3), true);
    input.keysDown = {VirtualKey::Up};
    float contactSpeed = 0;
    for (int32_t i = 0; i < 4 / frameTime && standing->state != AIAmbientCar::Crashed; ++i) {
        contactSpeed = speed();
        application->update(frameTime);
    }
    ASSERT_EQ(standing->state, AIAmbientCar::Crashed) << "the hatch never reached it";
    EXPECT_GT(contactSpeed, 10 * kmh);
    EXPECT_LT(contactSpeed, 20 * kmh);

    const Vector3 contact = car->getTransform().translation;
    run(5);
    const ::Transform pushed = car->getTransform();
    const Vector3 way{std::sin(heading), 0, std::cos(heading)};
    EXPECT_GE((pushed.translation - contact).dot(way), approach.onward) << "pinned";
    EXPECT_GT(rowOf(pushed.toMatrix4(), 1).y, 0.95f);

    input.keysDown = {VirtualKey::Down};
    for (int32_t i = 0; i < 5 / frameTime && speed() > 0.2f; ++i) application->update(frameTime);
    const Vector3 stopped = car->getTransform().translation;
    run(2);
    const Vector3 backed = car->getTransform().translation - stopped;
    EXPECT_GT(std::hypot(backed.x, backed.z), 1) << "held after reversing for 2 s";
    EXPECT_EQ(standing->state, AIAmbientCar::Crashed) << "gone back to its pool";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrafficContactApproach,
    testing::Combine(testing::ValuesIn(kinds), testing::Range(size_t(0), std::size(approaches))),
    [](const testing::TestParamInfo<std::tuple<const char*, size_t>>& info) {
        std::string kind = std::get<0>(info.param);
        return kind.substr(0, kind.size() - 3) + approaches[std::get<1>(info.param)].name;
    });

// Set down on the road point where a traffic car stands, a car keeps clear of it: the hatch by
// recovery, and the limo the player switches to.
TEST_F(TrafficContact, RecoveryAndACarSwitchSetTheCarDownClearOfAStandingCar) {
    struct Case {
        const char* name;
        std::function<void()> place;
    };
    for (const Case& c : {Case{"recovery", [&] { car->recover(); }},
                          Case{"switch", [&] { Game::instance()->setCar("car_limo"); }}}) {
        SCOPED_TRACE(c.name);
        const Vector3 target = agent->position;
        car->setTransform(placeBehind(target, agent->heading, 6));
        run(0.5f);
        car->setTransform(placeBehind(target, agent->heading, 0));
        c.place();
        Car& placed = *CarSharedState::instance().playerCar;
        run(2);
        EXPECT_EQ(standing->state, AIAmbientCar::Driven) << "set down on it";
        const Vector3 at = placed.getTransform().translation;
        const float away = std::hypot(at.x - target.x, at.z - target.z);
        EXPECT_GT(away, 2.5f);
        EXPECT_LT(away, 10) << "not the nearest clear point";
        EXPECT_GT(rowOf(placed.getTransform().toMatrix4(), 1).y, 0.95f);
        car = &placed;
        stand();
    }
}

}  // namespace

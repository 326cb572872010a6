#include "car/CarSampleDrive.h"
#include "car/CarSharedState.h"
#include "game/Game.h"
#include "platform/VirtualKeys.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/RoadGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using Traffic::GraphNode;
using Traffic::TrafficAgent;

constexpr float kmh = 1 / 3.6f;
constexpr float degrees = 3.14159265f / 180;

// The hatch among the sample city's traffic, with one traffic car standing on the lane nearest
// to the hatch's start, as one queued at a light stands; the rest of the traffic gone and none
// to come.
class TrafficContact : public CarSampleDrive {
protected:
    TrafficContact() {
        AIBubble& bubble = *AIBubble::instance();
        Traffic::AgentManager& agents = bubble.agents;
        const std::list<AIAmbientCar*> driving = agents.activeCars;
        for (AIAmbientCar* ambient : driving) agents.ReleaseCar(ambient, false);
        for (AIAmbientCar* free : agents.freeCars)
            if (!free->special && !standing) standing = free;
        const Vector3 ahead = start.translation + rowOf(start.toMatrix4(), 2) * 15;
        float best = 1e9f;
        for (GraphNode& node : bubble.graph.nodes) {
            if (node.lowered || node.turns.size() != 1) continue;
            const float d = std::hypot(node.x - ahead.x, node.z - ahead.z);
            if (d < best) best = d, place = &node;
        }
        stand();
    }

    // The car standing at its place again, driven by a new agent that never moves, the only one.
    void stand() {
        Traffic::AgentManager& agents = AIBubble::instance()->agents;
        standing->attachAgent(nullptr);
        agents.Clear();
        for (GraphNode& node : AIBubble::instance()->graph.nodes) node.count = 0;
        agents.freeCars.push_back(standing);
        ASSERT_TRUE(agents.SpawnAgent(place));
        agent = &agents.agents.back();
        agent->speed = agent->maxSpeed = 0;
        application->update(frameTime);
    }

    // The hatch facing heading, the distance back along it from the point.
    ::Transform placeBehind(const Vector3& point, float heading, float distance) {
        ::Transform placed;
        placed.setRotationY(heading);
        placed.translation = point - Vector3{std::sin(heading), 0, std::cos(heading)} * distance;
        placed.translation.y = start.translation.y;
        placed.flags |= ::Transform::Translated;
        return placed;
    }

    GraphNode* place = nullptr;
    TrafficAgent* agent = nullptr;
    AIAmbientCar* standing = nullptr;
};

struct Approach {
    const char* name;
    float angle;     // of the hatch's heading to the standing car's, degrees
    float distance;  // from the standing car's centre to the hatch's at the start, metres
    float onward;    // the least way on in the 5 s after the contact, metres
};

class TrafficContactApproach : public TrafficContact,
                               public testing::WithParamInterface<Approach> {};

// Driven from a standstill into the standing car with the throttle held: it reaches it at 10 to
// 20 km/h and pushes it on, rolling, or slides off it; once stopped, reversing takes it back out.
TEST_P(TrafficContactApproach, TheHatchPushesOnOrGlancesOffAStandingCarAndBacksAwayFree) {
    const Approach& approach = GetParam();
    const Vector3 target = agent->position;
    const float heading = agent->heading + approach.angle * degrees;
    car->setTransform(placeBehind(target, heading, approach.distance));
    run(0.5f);  // the camera comes after the hatch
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
    const Vector3 forward{std::sin(heading), 0, std::cos(heading)};
    EXPECT_GT((pushed.translation - contact).dot(forward), approach.onward) << "pinned";
    EXPECT_GT(rowOf(pushed.toMatrix4(), 1).y, 0.95f);

    input.keysDown = {VirtualKey::Down};
    for (int32_t i = 0; i < 5 / frameTime && speed() > 0.2f; ++i) application->update(frameTime);
    const Vector3 stopped = car->getTransform().translation;
    run(2);
    const Vector3 backed = car->getTransform().translation - stopped;
    EXPECT_GT(std::hypot(backed.x, backed.z), 0.5f) << "held after reversing for 2 s";
}

INSTANTIATE_TEST_SUITE_P(Cases, TrafficContactApproach,
                         testing::Values(Approach{"BackSlow", 0, 6.5f, 15},
                                         Approach{"Back", 0, 8, 15}),
                         [](const testing::TestParamInfo<Approach>& info) {
                             return std::string(info.param.name);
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

#include "builder/CityPlan.h"
#include "builder/SampleObjects.h"
#include "car/CarSampleDrive.h"
#include "car/CarSharedState.h"
#include "game/Game.h"
#include "game/Level.h"
#include "game/ObjManager.h"
#include "platform/VirtualKeys.h"
#include "render/IRender.h"
#include "tools/play/KerbCast.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/RoadGraph.h"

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

constexpr float kmh = 1 / 3.6f;
constexpr float degrees = 3.14159265f / 180;

// Whether the lane's kerb-side pavement runs on from 5 m behind the node to that far ahead
// (metres) with no standing prop on it: a hatch that glances off a car standing there and runs on
// up the pavement meets no prop.
bool pavementClearAhead(const GraphNode& node, float ahead) {
    if (node.turns.size() != 1 || !node.turns[0].to) return false;
    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    Vector2 forward{node.turns[0].to->x - node.x, node.turns[0].to->z - node.z};
    forward = forward * (1 / forward.length());
    const Vector2 right{forward.y, -forward.x};
    const Vector2 at{node.x, node.z};
    // The pavement beyond the kerb 3 m to the right of the lane.
    for (float along = -5; along <= ahead; along += 2)
        for (float side : {3.5f, 5.5f})
            if (!Builder::onPavement(plan, at + forward * along + right * side)) return false;
    static const std::vector<Builder::StandingPropBox> props = Builder::standingPropBoxes(plan);
    return std::none_of(props.begin(), props.end(), [&](const Builder::StandingPropBox& prop) {
        const Vector3& p = prop.placement.translation;
        const Vector2 d = Vector2{p.x, p.z} - at;
        const float along = d.dot(forward), side = d.dot(right);
        return along > -7 && along < ahead + 2 && side > 0 && side < 8;
    });
}

// The hatch among the sample city's traffic, with one traffic car of the kind asked for (the
// first free car otherwise) standing on the lane nearest to the hatch's start, as one queued at
// a light stands; the rest of the traffic gone and none to come.
class TrafficContact : public CarSampleDrive {
protected:
    explicit TrafficContact(const std::string& kind = "", float clearAhead = 0) {
        AIBubble& bubble = *AIBubble::instance();
        Traffic::AgentManager& agents = bubble.agents;
        const std::list<AIAmbientCar*> driving = agents.activeCars;
        for (AIAmbientCar* ambient : driving) agents.ReleaseCar(ambient, false);
        for (AIAmbientCar* free : agents.freeCars) {
            const bool wanted = kind.empty() ? !free->special : free->hiNode->getName() == kind;
            if (wanted && !standing) standing = free;
        }
        const Vector3 ahead = start.translation + rowOf(start.toMatrix4(), 2) * 15;
        float best = 1e9f;
        for (GraphNode& node : bubble.graph.nodes) {
            if (node.lowered || node.turns.size() != 1) continue;
            if (clearAhead > 0 && !pavementClearAhead(node, clearAhead)) continue;
            const float d = std::hypot(node.x - ahead.x, node.z - ahead.z);
            if (d < best) best = d, place = &node;
        }
        // A pedestrian on the pavement, run over, would stop the hatch with a fine's window.
        if (ObjManager* objects = entity<ObjManager>("glob\\objManager")) objects->disable();
        // The hatch near such a place, which may lie far from its start: the traffic keeps no
        // car far from it.
        if (clearAhead > 0 && place) car->setTransform(placeBehind({place->x, 0, place->z}, 0, 30));
        if (standing) stand();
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

    // The standing car's lane moved sideways towards the kerb on its right, so that the car's
    // side stands gap metres from the kerb face.
    void moveToKerb(float gap) {
        const Vector3 right{std::cos(agent->heading), 0, -std::sin(agent->heading)};
        const float toKerb = kerbAside(agent->position, right);
        const float shift = toKerb - standing->shape->extents.halfExtents.x - gap;
        for (GraphNode* node : {agent->path.cur, agent->path.next}) {
            node->x += right.x * shift;
            node->z += right.z * shift;
        }
        application->update(frameTime);
    }

    // How far the kerb face on the right stands from the point, metres across.
    static float kerbAside(const Vector3& point, const Vector3& right) {
        const Vector3 ground{point.x, 0, point.z};
        const std::optional<Vector3> kerb = nearestKerb(ground, right, 5);
        EXPECT_TRUE(kerb) << "no kerb beside the lane";
        return kerb ? (*kerb - ground).dot(right) : 0;
    }

    // The camera held above the point, looking down: a crashed car behind the camera goes back
    // to its pool, and one that the hatch still meets must stay.
    void holdCameraAbove(const Vector3& point) {
        camera->active = false;
        camera->matrix = Matrix4::identity;
        camera->matrix.m[1][0] = 0, camera->matrix.m[1][2] = 1;
        camera->matrix.m[2][1] = -1, camera->matrix.m[2][2] = 0;
        camera->matrix.m[3][0] = point.x, camera->matrix.m[3][1] = 12, camera->matrix.m[3][2] = point.z;
        camera->render->setCamera(camera->fov, 0.1f, 6000.0f, camera->matrix);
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

// The kinds of the sample's traffic cars, by scene.
const char* const kinds[] = {"policeScn",  "hatchScn",   "limoScn",     "sedanScn",
                             "compactScn", "offroadScn", "roadsterScn", "microScn"};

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

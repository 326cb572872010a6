// Traffic cars stay on their wheels and out of each other and of the hatch: hit by it, shunted
// into one another, meeting a crashed car, after a stall and through ten minutes of junctions,
// at the frame rate of a slow machine.
#include "game/ObjManager.h"
#include "platform/VirtualKeys.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficContact.h"
#include "traffic/TrafficPoseWatch.h"
#include "traffic/TrafficSharedState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Traffic::GraphNode;
using Traffic::TrafficAgent;
using TrafficContactFixture::kinds;

constexpr float kmh = 1 / 3.6f;
constexpr float degrees = 3.14159265f / 180;
// A software-rendered window draws about ten frames a second: the traffic moves its cars once a
// frame while the physics steps ten times.
constexpr float slowFrame = 0.1f;

// The watch's limits, asserted when the test ends: of cars hit or crashed, and of two driven cars
// whose agents' ways cross.
void expectWithinLimits(const TrafficPoseWatch& watch) {
    EXPECT_LE(watch.lift.value, TrafficPoseWatch::liftLimit) << watch.lift.where;
    EXPECT_LE(watch.tilt.value, TrafficPoseWatch::tiltLimit) << watch.tilt.where;
    EXPECT_LE(watch.longestOverlap.value, 0.2f) << watch.longestOverlap.where;
    EXPECT_LE(watch.longestPassing.value, 0.2f) << watch.longestPassing.where;
}

// The game run for that long in slow frames.
void runSlowFrames(Application& application, float seconds) {
    for (int32_t i = int32_t(seconds / slowFrame + 0.5f); i > 0; --i) application.update(slowFrame);
}

// The watch stopped, and the solver's complaints read from what the test captured of stderr.
void endWatch(TrafficPoseWatch& watch) {
    watch.stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("LCP internal error"), std::string::npos);
}

enum class Contact { RearAt15, SideAt30At25, HeadOnAt20, QueueOfThreeShunted, MeetingACrashedCar };

const std::map<Contact, const char*> contactNames = {
    {Contact::RearAt15, "RearAt15"},
    {Contact::SideAt30At25, "SideAt30At25"},
    {Contact::HeadOnAt20, "HeadOnAt20"},
    {Contact::QueueOfThreeShunted, "QueueOfThreeShunted"},
    {Contact::MeetingACrashedCar, "MeetingACrashedCar"}};

class TrafficStaysDown : public TrafficContact,
                         public testing::WithParamInterface<std::tuple<const char*, Contact>> {
protected:
    TrafficStaysDown() : TrafficContact(std::get<0>(GetParam())) {
        testing::internal::CaptureStderr();
    }
    void TearDown() override { endWatch(*watch); }
    void runSlow(float seconds) { runSlowFrames(*application, seconds); }

    // The hatch held at the speed, or just below it, for that long.
    void cruise(float target, float seconds, float& fastest) {
        for (int32_t i = int32_t(seconds / slowFrame + 0.5f); i > 0; --i) {
            input.keysDown.clear();
            if (speed() < target) input.keysDown = {VirtualKey::Up};
            application->update(slowFrame);
            fastest = std::max(fastest, speed());
        }
        input.keysDown = {VirtualKey::Down};
    }

    // The lane node at least that far along the lane from the node, back or ahead.
    GraphNode* nodeAlong(GraphNode* from, float metres) {
        if (before.empty())
            for (GraphNode& node : AIBubble::instance()->graph.nodes)
                if (node.turns.size() == 1 && node.turns.front().to)
                    before[node.turns.front().to] = &node;
        GraphNode* node = from;
        while (std::hypot(node->x - from->x, node->z - from->z) < std::fabs(metres)) {
            GraphNode* next = nullptr;
            if (metres < 0 && before.count(node)) next = before[node];
            if (metres > 0 && node->turns.size() == 1) next = node->turns.front().to;
            if (!next) return nullptr;
            node = next;
        }
        return node;
    }

    GraphNode* nodeAlong(float metres) { return nodeAlong(place, metres); }
    std::map<const GraphNode*, GraphNode*> before;  // the lane node before each

    // Another car on the first node, from that far along the lane from the standing car and on
    // the way given (+1 ahead, -1 back), where the lane is free.
    TrafficAgent* addCarFrom(float metres, float way, bool stands) {
        TrafficAgent* added = nullptr;
        for (float along = 0; !added && along < 12; along += 1)
            added = addCar(nodeAlong(metres + way * along), stands);
        return added;
    }

    // The standing car moved to the lane node nearest the hatch with that much lane behind it
    // and ahead of it, the hatch 30 m back.
    void standOnLongLane(float back, float ahead) {
        const Vector3 at = car->getTransform().translation;
        GraphNode* best = nullptr;
        for (GraphNode& node : AIBubble::instance()->graph.nodes) {
            if (node.lowered || node.turns.size() != 1 || !node.turns.front().to ||
                !node.turns.front().to->open || !nodeAlong(&node, -back) ||
                !nodeAlong(&node, ahead))
                continue;
            if (!best || std::hypot(node.x - at.x, node.z - at.z) <
                             std::hypot(best->x - at.x, best->z - at.z))
                best = &node;
        }
        ASSERT_NE(best, nullptr);
        place = best;
        const GraphNode& to = *place->turns.front().to;
        car->setTransform(
            placeBehind({place->x, 0, place->z}, std::atan2(to.x - place->x, to.z - place->z), 30));
        // A special car is not set down near the camera.
        holdCameraAbove({place->x + 500, 0, place->z});
        stand();
        holdCameraAbove(agent->position);
    }

    // Another car of the kind (an ordinary one when there is no other) standing on the node, or
    // driven on from it.
    TrafficAgent* addCar(GraphNode* node, bool stands) {
        if (!node) return nullptr;
        Traffic::AgentManager& agents = AIBubble::instance()->agents;
        AIAmbientCar* other = nullptr;
        for (const Base::RCRef<HEntity>& handle : AIBubble::instance()->cars) {
            auto ambient = Base::dynamicRefCast<AIAmbientCar>(HEntity::entityOf(handle));
            if (!ambient || ambient->state != AIAmbientCar::Idle || ambient->special) continue;
            if (!other || ambient->hiNode->getName() == standing->hiNode->getName())
                other = ambient.get();
        }
        if (!other) return nullptr;
        agents.freeCars.push_back(other);
        if (!agents.SpawnAgent(node)) {
            agents.freeCars.remove(other);
            return nullptr;
        }
        TrafficAgent* added = &agents.agents.back();
        if (stands) added->speed = added->maxSpeed = 0;
        return added;
    }

    // The hatch heading at angle to the standing car's heading, distance back from its centre
    // along that heading.
    void aimAt(float angle, float distance) {
        const float heading = agent->heading + angle;
        car->setTransform(placeBehind(agent->position, heading, distance));
    }

    Base::RCRef<TrafficPoseWatch> watch = new TrafficPoseWatch(car);
};

// The hatch driven into the standing car, or a queue of them, held at the contact's speed for
// 6 s; or a car driven on along the lane towards one the hatch has pushed on and crashed. Every
// physics step no car is more than 1 m off the road, tilted over 45 degrees or inside another or
// the hatch beyond 0.15 m for longer than 0.2 s; none is thrown faster than the hatch came.
TEST_P(TrafficStaysDown, HitShuntedOrMetNoCarLeavesTheGroundOrStaysInAnother) {
    ASSERT_TRUE(standing) << "no free car of the kind";
    const Contact contact = std::get<1>(GetParam());
    holdCameraAbove(agent->position);
    float hit = 0;
    switch (contact) {
    case Contact::RearAt15:
        aimAt(0, 12);
        cruise(15 * kmh, 6, hit);
        break;
    case Contact::SideAt30At25:
        aimAt(30 * degrees, 14);
        cruise(25 * kmh, 6, hit);
        break;
    case Contact::HeadOnAt20:
        aimAt(180 * degrees, 12);
        cruise(20 * kmh, 6, hit);
        break;
    case Contact::QueueOfThreeShunted:
        // The standing car last in the queue.
        standOnLongLane(15, 40);
        ASSERT_NE(addCarFrom(7, 1, true), nullptr);
        runSlow(0.5f);
        ASSERT_NE(addCarFrom(14, 1, true), nullptr);
        runSlow(0.5f);
        aimAt(0, 12);
        cruise(15 * kmh, 8, hit);
        break;
    case Contact::MeetingACrashedCar: {
        standOnLongLane(15, 30);
        aimAt(0, 12);
        cruise(15 * kmh, 6, hit);
        ASSERT_EQ(standing->state, AIAmbientCar::Crashed) << "the hatch never reached it";
        runSlow(2);
        // The hatch out of the way, the camera on the crashed car, and a car coming up the
        // lane 20 m behind where it lies, which may be past the place it was hit.
        const Vector3 lies = ::Transform::fromPose(standing->body.getPose()).translation;
        const float pushed = std::hypot(lies.x - place->x, lies.z - place->z);
        car->setTransform(placeBehind(lies, agent->heading + 90 * degrees, 40));
        holdCameraAbove(lies);
        ASSERT_NE(addCarFrom(pushed - 20, -1, false), nullptr);
        runSlow(12);
        break;
    }
    }
    EXPECT_GT(standing->state, AIAmbientCar::Driven) << "never reached";
    expectWithinLimits(*watch);
    EXPECT_LE(watch->fastest.value, std::max(hit, 1.0f)) << watch->fastest.where;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TrafficStaysDown,
    testing::Combine(testing::ValuesIn(kinds),
                     testing::Values(Contact::RearAt15, Contact::SideAt30At25, Contact::HeadOnAt20,
                                     Contact::QueueOfThreeShunted, Contact::MeetingACrashedCar)),
    [](const testing::TestParamInfo<std::tuple<const char*, Contact>>& info) {
        const std::string kind = std::get<0>(info.param);
        return kind.substr(0, kind.size() - 3) + contactNames.at(std::get<1>(info.param));
    });

// The sample city's own traffic round the hatch parked at its start, at a slow frame rate.
class TrafficAroundParkedHatch : public CarSampleDrive {
protected:
    TrafficAroundParkedHatch() {
        // A pedestrian's window would hold the game.
        if (ObjManager* objects = entity<ObjManager>("glob\\objManager")) objects->disable();
        testing::internal::CaptureStderr();
    }
    void TearDown() override { endWatch(*watch); }
    void runSlow(float seconds) { runSlowFrames(*application, seconds); }

    Base::RCRef<TrafficPoseWatch> watch = new TrafficPoseWatch(car);
};

// One frame of a second and a half among the cars round the hatch: the bodies and the agents
// that lead them stay together, and no car stands inside another or the hatch afterwards.
TEST_F(TrafficAroundParkedHatch, AStallOfASecondAndAHalfLeavesNoCarInAnother) {
    runSlow(5);
    size_t near = 0;
    const Vector3 at = car->getTransform().translation;
    for (const TrafficAgent& driver : AIBubble::instance()->agents.agents)
        near += std::hypot(driver.position.x - at.x, driver.position.z - at.z) < 40;
    EXPECT_GE(near, 4u) << "traffic round the hatch";
    std::vector<Vector3> before;
    for (const TrafficAgent& driver : AIBubble::instance()->agents.agents)
        before.push_back(driver.position);
    application->update(1.5f);
    size_t i = 0;
    for (const TrafficAgent& driver : AIBubble::instance()->agents.agents) {
        if (i < before.size() && !driver.crashed) {
            EXPECT_LT((driver.position - before[i]).length(), 2) << "an agent ran on in the stall";
        }
        ++i;
    }
    runSlow(5);
    expectWithinLimits(*watch);
}

// Two minutes of the junctions round the hatch at a full frame rate, where every frame moves the
// cars a little: no two cars meet inside each other where their ways cross, merge or part.
TEST_F(TrafficAroundParkedHatch, TwoMinutesAtAFullFrameRateNoCarPassesThroughAnother) {
    run(120);
    expectWithinLimits(*watch);
}

// Ten minutes of the junctions round the hatch parked at its start: the limits hold, and no
// junction within 100 m stands still, no car on it moving, for 60 s while no car there is
// crashed.
TEST_F(TrafficAroundParkedHatch, TenMinutesOfJunctionsKeepMovingAndEveryCarDown) {
    const Vector3 at = car->getTransform().translation;
    std::vector<const GraphNode*> junctions;
    for (const GraphNode& node : AIBubble::instance()->graph.nodes)
        if (node.turns.size() >= 3 && std::hypot(node.x - at.x, node.z - at.z) < 100)
            junctions.push_back(&node);
    ASSERT_FALSE(junctions.empty());
    std::vector<float> still(junctions.size(), 0);
    float longest = 0;
    const GraphNode* stuck = nullptr;
    for (int32_t frame = 0; frame < int32_t(600 / slowFrame); ++frame) {
        application->update(slowFrame);
        for (size_t j = 0; j < junctions.size(); ++j) {
            bool waiting = false, moving = false, crashed = false;
            for (const TrafficAgent& driver : AIBubble::instance()->agents.agents) {
                const float d = std::hypot(driver.position.x - junctions[j]->x,
                                           driver.position.z - junctions[j]->z);
                if (d > 20 || driver.heldByPlayer) continue;
                crashed |= driver.crashed;
                waiting |= driver.speed < 0.1f;
                moving |= driver.speed >= 0.1f;
            }
            still[j] = waiting && !moving && !crashed ? still[j] + slowFrame : 0;
            if (still[j] > longest) longest = still[j], stuck = junctions[j];
        }
    }
    EXPECT_LT(longest, 60) << "junction at " << (stuck ? stuck->x : 0) << ", "
                           << (stuck ? stuck->z : 0);
    expectWithinLimits(*watch);
}

}  // namespace

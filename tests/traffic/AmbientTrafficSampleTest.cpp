#include "car/CarSampleDrive.h"
#include "core/entity/EntityHost.h"
#include "support/LevelStart.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficLights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using Traffic::GraphNode;
using Traffic::TrafficAgent;

// Closer than this the spawner never puts a car; a car may move on for up to a second (the
// agents' longest step, taken when a loaded machine's frames run long) before it is seen.
constexpr float nearestSpawn = 50 - TrafficAgent::cruiseSpeed * 1.0f;
// The agents' curves cut the corners of the chords they follow by less than this.
constexpr float offLaneTolerance = 1.0f;
// Farther than this from a closed signal an agent can still stop before it: its braking distance
// at cruising speed and a frame's way.
constexpr float stoppingDistance = TrafficAgent::cruiseSpeed * TrafficAgent::cruiseSpeed /
                                       (-2 * TrafficAgent::braking) +
                                   TrafficAgent::cruiseSpeed * frameTime;

float groundDistance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The hatch parked at its start while the city's traffic runs around it.
class AmbientTrafficSample : public CarSampleDrive {
protected:
    // A frame of the game's simulation: nothing here looks at pictures, so nothing is drawn.
    void frame(int32_t) {
        application->getChannel(executeChannelName()).walk([](Entity& listener) {
            listener.execute();
        });
    }
};

// An agent that has to stop before a closed signal: the signal's node, and whether it stood.
struct Held {
    const GraphNode* signal = nullptr;
    bool stood = false;
};

TEST_F(AmbientTrafficSample, AgentsAppearFarOffOnLanesAndKeepToTheLightsOfTheirSignals) {
    AIBubble* bubble = AIBubble::instance();
    ASSERT_NE(bubble, nullptr);
    std::set<const GraphNode*> signalNodes;
    for (const Traffic::Semaphor& signal : bubble->structure.semaphors)
        signalNodes.insert(bubble->structure.axes.at(signal.axis.id).node);
    ASSERT_FALSE(signalNodes.empty());

    std::set<const TrafficAgent*> lastFrame;
    std::map<const TrafficAgent*, Held> held;
    int32_t appeared = 0, wentOnGreen = 0;
    for (int32_t number = 0; number < int32_t(60 / frameTime); ++number) {
        frame(number);
        ASSERT_TRUE(bubble->active);
        std::set<const TrafficAgent*> thisFrame;
        for (const TrafficAgent& agent : bubble->agents.agents) {
            thisFrame.insert(&agent);
            const Vector3 at{agent.splineX, 0, agent.splineZ};
            // The first frame shows the traffic that ran while the level started.
            if (number > 0 && !lastFrame.contains(&agent)) {
                ++appeared;
                EXPECT_GE(groundDistance(at, bubble->centre), nearestSpawn);
            }
            if (number % 30 == 0) {
                const Vector3 onChord = bubble->structure.ProjectOnNearestChord(at).position;
                EXPECT_LT(groundDistance(at, onChord), offLaneTolerance) << at.x << ", " << at.z;
            }
            const GraphNode* next = agent.path.next;
            if (signalNodes.contains(next) && !next->open) {
                const bool stands = agent.speed < 0.01f;
                if (stands || groundDistance(at, {next->x, 0, next->z}) > stoppingDistance)
                    held[&agent].signal = next;
                if (stands && held.contains(&agent)) held[&agent].stood = true;
            }
            const auto waited = held.find(&agent);
            if (waited != held.end() && agent.path.cur == waited->second.signal) {
                EXPECT_TRUE(waited->second.signal->open)
                    << "an agent drove through a closed signal at " << at.x << ", " << at.z;
                if (waited->second.stood) ++wentOnGreen;
                held.erase(waited);
            }
        }
        std::erase_if(held, [&](const auto& entry) { return !thisFrame.contains(entry.first); });
        lastFrame = std::move(thisFrame);
    }
    // Most of the traffic came with the first frame; later ones are cars given back, such as
    // those that drove out of the bubble.
    EXPECT_GT(appeared, 0);
    EXPECT_GT(wentOnGreen, 0) << "no agent stopped at a red signal and went on at its green";
}

TEST_F(AmbientTrafficSample, TheLevelStartsWithTrafficAroundThePlayer) {
    AIBubble* bubble = AIBubble::instance();
    ASSERT_NE(bubble, nullptr);
    frame(0);
    int32_t near = 0, nearer = 0;
    for (const TrafficAgent& agent : bubble->agents.agents) {
        const float distance = groundDistance({agent.splineX, 0, agent.splineZ}, bubble->centre);
        near += distance < 100;
        nearer += distance < nearestSpawn;
    }
    EXPECT_GE(near, 5);
    EXPECT_GT(nearer, 0) << "no car has driven up to the player";
}

TEST_F(AmbientTrafficSample, OnlyThePoliceCarWearsALiveryNearAndFar) {
    AIBubble* bubble = AIBubble::instance();
    ASSERT_NE(bubble, nullptr);
    frame(0);
    int32_t police = 0;
    for (const Base::RCRef<HEntity>& handle : bubble->cars) {
        auto car = Base::dynamicRefCast<AIAmbientCar>(HEntity::entityOf(handle));
        ASSERT_TRUE(car && car->hiNode && car->loNode);
        for (const Base::RCRef<Node::ITransform>& tree : {car->hiNode, car->loNode}) {
            int32_t position = 0;
            EXPECT_EQ(bool(tree->findNextByName(position, "Livery", -1)), car->special)
                << tree->getName();
        }
        police += car->special;
    }
    EXPECT_GT(police, 0);
    EXPECT_LT(police, int32_t(bubble->cars.size()));
}

}  // namespace

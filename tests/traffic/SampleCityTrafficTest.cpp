#include "builder/SampleScenes.h"
#include "traffic/RoadGraph.h"
#include "traffic/SampleCityTraffic.h"
#include "traffic/TrafficCamera.h"
#include "traffic/TrafficLights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

using Traffic::GraphNode;
using Traffic::TrafficAgent;

constexpr float step = 1.0f / 30;
constexpr float playerSpeed = 12;

float groundDistance(float x, float z, const Vector3& to) {
    return std::hypot(x - to.x, z - to.z);
}

// A player driving the city's lanes at a steady speed, stopping before closed signals, taking in
// turn the first, second, ... of the ways on at each junction.
struct PlayerRoute {
    explicit PlayerRoute(GraphNode* start) : cur(start), next(wayOn(nullptr, start)) {}

    GraphNode* wayOn(const GraphNode* from, const GraphNode* node) {
        std::vector<GraphNode*> ways;
        for (const Traffic::GraphTurn& turn : node->turns)
            if (!from || turn.from == from) ways.push_back(turn.to);
        return ways.empty() ? nullptr : ways[size_t(choice++) % ways.size()];
    }

    void drive(float distance) {
        while (next && distance > 0) {
            if (t == 0 && !next->open) return;
            const float length = std::hypot(next->x - cur->x, next->z - cur->z);
            t += distance / length;
            if (t < 1) return;
            distance = (t - 1) * length;
            GraphNode* from = cur;
            cur = next;
            next = wayOn(from, cur);
            t = 0;
        }
    }

    Vector3 position() const {
        return {cur->x + (next->x - cur->x) * t, 0, cur->z + (next->z - cur->z) * t};
    }
    Vector3 direction() const { return {next->x - cur->x, 0, next->z - cur->z}; }

    int32_t choice = 0;
    GraphNode* cur;
    GraphNode* next;
    float t = 0;
};

// The city's traffic around a player who drives off from the garage's entrance.
class SampleCityTrafficTest : public SampleCityTraffic {
protected:
    SampleCityTrafficTest() : route(nodeNearest(Builder::CityPlan::garageEntrance)) {
        placePlayer(route.position(), route.direction());
        bubble->warmUp();
    }

    // Drives for at most the given time; true once seen holds after a frame.
    bool driveUntil(float seconds, const std::function<bool()>& seen) {
        for (int32_t i = int32_t(seconds / step); i > 0; --i) {
            route.drive(playerSpeed * step);
            placePlayer(route.position(), route.direction());
            bubble->step(step);
            if (seen()) return true;
        }
        return false;
    }

    PlayerRoute route;
};

TEST_F(SampleCityTrafficTest, APoliceCarComesNearThePlayerDrivingThroughTheCity) {
    float nearest = 1e9f;
    const bool seen = driveUntil(4 * 60, [&] {
        for (const TrafficAgent& agent : bubble->agents.agents)
            if (agent.special)
                nearest =
                    std::min(nearest, groundDistance(agent.splineX, agent.splineZ, bubble->centre));
        return nearest < 25;
    });
    EXPECT_TRUE(seen) << "the nearest police car came " << nearest << " m from the player";
}

// The nodes of the lane that leads to a node, back to the junction before it.
std::vector<const GraphNode*> laneInto(
    const GraphNode* node, const std::multimap<const GraphNode*, const GraphNode*>& from) {
    std::vector<const GraphNode*> lane;
    while (from.count(node) == 1) {
        node = from.find(node)->second;
        if (node->turns.size() != 1) break;
        lane.push_back(node);
    }
    return lane;
}

TEST_F(SampleCityTrafficTest, CarsQueueAtARedSignalNearThePlayer) {
    std::multimap<const GraphNode*, const GraphNode*> from;
    for (const GraphNode& node : bubble->graph.nodes)
        for (const Traffic::GraphTurn& turn : node.turns) from.emplace(turn.to, &node);
    std::map<const GraphNode*, std::vector<const GraphNode*>> approaches;
    for (const Traffic::Semaphor& signal : bubble->structure.semaphors) {
        const GraphNode* node = bubble->structure.axes.at(signal.axis.id).node;
        approaches[node] = laneInto(node, from);
    }
    ASSERT_FALSE(approaches.empty());

    constexpr int32_t queue = 4;
    int32_t longest = 0;
    const bool seen = driveUntil(2 * 60, [&] {
        for (const auto& [signal, lane] : approaches) {
            if (signal->open || groundDistance(signal->x, signal->z, bubble->centre) > 150)
                continue;
            int32_t standing = 0;
            bool held = false;
            for (const TrafficAgent& agent : bubble->agents.agents) {
                if (agent.speed > 0.01f) continue;
                held = held || agent.path.next == signal;
                standing += std::find(lane.begin(), lane.end(), agent.path.cur) != lane.end();
            }
            if (held) longest = std::max(longest, standing);
        }
        return longest >= queue;
    });
    EXPECT_TRUE(seen) << "the longest queue at a red signal near the player was " << longest;
}

TEST_F(SampleCityTrafficTest, AQueueBehindAParkedPlayerWaitsHonkingAndClears) {
    const Vector3 forward = route.direction().normalized();
    // Per car, how long it has stood in the queue without a break.
    std::map<const AIAmbientCar*, float> standing;
    float longestStand = 0;
    int32_t longestQueue = 0;
    int32_t notWaiting = 0;
    for (int32_t i = int32_t(4 * 60 / step); i > 0; --i) {
        bubble->step(step);
        std::map<const AIAmbientCar*, float> stillStanding;
        int32_t queue = 0;
        for (const TrafficAgent& agent : bubble->agents.agents) {
            if (agent.speed > 0.01f || agent.crashed) continue;
            const Vector3 fromPlayer{agent.splineX - bubble->centre.x, 0,
                                     agent.splineZ - bubble->centre.z};
            if (fromPlayer.length() >= 40 || fromPlayer.dot(forward) >= 0) continue;
            ++queue;
            notWaiting += agent.waitTime == 0 && agent.pauseTimer == 0;
            float& stood = stillStanding[agent.car];
            stood = standing[agent.car] + step;
            longestStand = std::max(longestStand, stood);
        }
        standing.swap(stillStanding);
        longestQueue = std::max(longestQueue, queue);
    }
    EXPECT_GE(longestQueue, 2) << "cars came up behind the player";
    EXPECT_EQ(notWaiting, 0) << "frames in which a car held up behind the player did not wait";
    // The first car, right behind the player's car and under the camera, leaves as well.
    EXPECT_LT(longestStand, 75) << "the longest a car stood in the queue, seconds";
}

// How near a police car comes on the screen of a player who stays parked or drives off.
struct PoliceSighting {
    const char* player;
    float speed;
    float within;
};

// The first frame after the warm-up draws every car at its agent, with its box, where it
// collides, under the tree drawn; among them the car that came up behind the player, parked at
// the start place, which the player rolls back towards on that frame.
TEST_F(SampleCityTraffic, TheFirstFrameAfterTheWarmUpDrawsEveryCarWhereItsBoxAndItsAgentAre) {
    const ::Transform start = Builder::startPlace(Builder::CityPlan::sample());
    const Vector3 forward = Vector3{0, 0, 1} * start.matrix;
    // Far enough down the street that a car can stand behind the player clear of the junction.
    const Vector3 parked = start.translation + forward * 10.0f;
    placePlayer(parked, forward);
    bubble->warmUp();
    placePlayer(parked - forward * 1.0f, forward);
    bubble->step(step);
    int32_t drawn = 0, colliding = 0;
    for (const AIAmbientCar* car : bubble->agents.activeCars) {
        if (car->lod == AIAmbientCar::Hidden) continue;
        ++drawn;
        const Vector3 at = car->curNode->getPosition(Node::SpaceWorld);
        EXPECT_NEAR(at.x, car->agent->position.x, 1e-3f) << car->lod;
        EXPECT_NEAR(at.z, car->agent->position.z, 1e-3f) << car->lod;
        if (!car->physical) continue;
        ++colliding;
        const Vector3 box = car->body.getPose().position;
        EXPECT_NEAR(box.x, at.x, 1e-3f);
        EXPECT_NEAR(box.z, at.z, 1e-3f);
    }
    EXPECT_GE(drawn, 5);
    EXPECT_GT(colliding, 0) << "no car came up behind the player";
}

// The city's traffic around a player where a level starts him: at the west end of the middle
// street, looking east into the city.
class SampleCityTrafficAtStartTest : public SampleCityTraffic,
                                     public testing::WithParamInterface<PoliceSighting> {
protected:
    SampleCityTrafficAtStartTest()
        : route(nodeNearest(Builder::startPlace(Builder::CityPlan::sample()).translation)) {
        placePlayer(route.position(), route.direction());
        bubble->warmUp();
    }

    // The nearest police car on screen within the given time, metres from the camera: the
    // game's camera shows 1.1 radians across, and ambient cars are drawn within 160 m of it.
    float nearestPoliceOnScreen(float seconds, float speed) {
        const float toEdge = std::cos(0.55f);
        float nearest = 1e9f;
        for (int32_t i = int32_t(seconds / step); i > 0; --i) {
            route.drive(speed * step);
            placePlayer(route.position(), route.direction());
            bubble->step(step);
            const Vector3 forward = route.direction().normalized();
            for (const TrafficAgent& agent : bubble->agents.agents) {
                const Vector3 toCar{agent.splineX - bubble->cameraPos.x, 0,
                                    agent.splineZ - bubble->cameraPos.z};
                const float distance = toCar.length();
                if (agent.special && distance < 160 && toCar.dot(forward) > distance * toEdge)
                    nearest = std::min(nearest, distance);
            }
        }
        return nearest;
    }

    PlayerRoute route;
};

// Parked, police cars pass now and then at a distance: they appear 200 m from the camera or more
// and leave 400 m from the player. Driving, one comes near.
TEST_P(SampleCityTrafficAtStartTest, APoliceCarComesOnScreenWithinThreeMinutes) {
    const PoliceSighting& sighting = GetParam();
    const float nearest = nearestPoliceOnScreen(3 * 60, sighting.speed);
    EXPECT_LT(nearest, sighting.within) << "the nearest police car on screen was " << nearest
                                        << " m from the camera";
}

INSTANTIATE_TEST_SUITE_P(
    ParkedOrDriving, SampleCityTrafficAtStartTest,
    testing::Values(PoliceSighting{"Parked", 0, 160}, PoliceSighting{"Driving", playerSpeed, 60}),
    [](const testing::TestParamInfo<PoliceSighting>& info) { return info.param.player; });

}  // namespace

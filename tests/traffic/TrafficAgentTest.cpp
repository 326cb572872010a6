/*
 * Drives traffic agents over small hand-made road graphs and checks when they brake, wait, honk,
 * choose a way and leave. Agents are put on a node and moved on by Step in fixed time steps, or by
 * Advance along the path alone. What they react to comes from two places: the nodes, with their
 * open flag and agent count, and the one TrafficSharedState, which holds the player's position and
 * the crashed agents. Because that state is shared, tests set the parts they depend on before
 * stepping.
 */
#include "traffic/AIAmbientCar.h"
#include "traffic/AgentManager.h"
#include "traffic/TrafficAgent.h"
#include "traffic/TrafficGraphFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Traffic::GraphNode;
using Traffic::RoadGraph;
using Traffic::TrafficAgent;

constexpr float subStep = 0.08f;

class RecordingHorn : public Traffic::Horn {
public:
    // Counts the calls, so a test finds the step in which the horn sounded by comparing the count
    // before and after it.
    void Play(const Vector3&) override { ++plays; }
    int32_t plays = 0;
};

class TrafficAgentTest : public TrafficStateTest {
protected:
    // An agent on the road's node, stepped once so that it counts itself on its nodes.
    TrafficAgent& agentOn(GraphNode* node) {
        // A list keeps its elements in place as it grows, so references handed out earlier, and
        // pointers to these agents, stay valid when another agent is added.
        TrafficAgent& agent = agents.emplace_back();
        agent.InitOnNode(node);
        return agent;
    }

    // Declared before the agents, so the nodes outlive the agents that point to them.
    RoadGraph graph;
    std::list<TrafficAgent> agents;
};

TEST(AgentSubSteps, AFrameRunsAsFixedStepsOfAtMostOneSecond) {
    struct Case {
        float dt;
        int32_t steps;
        float last;
    };
    // 0.25 s gives three steps of 0.08 and a rest of 0.01. 3 s is first cut to 1 s, which gives
    // twelve steps, 0.96 s, and a rest of 0.04. A frame of 0.000005 s is too short for any step.
    for (const Case& c : {Case{0.25f, 4, 0.01f}, Case{0.000005f, 0, 0}, Case{3.0f, 13, 0.04f},
                          Case{0.08f, 1, 0.08f}}) {
        std::vector<float> steps;
        Traffic::forEachSubStep(c.dt, [&](float step) { steps.push_back(step); });
        ASSERT_EQ(int32_t(steps.size()), c.steps) << c.dt;
        // The last step may be shorter, so it is left out here. Writing i + 1 < size keeps the
        // bound right for an empty list, where size() - 1 would wrap round.
        for (size_t i = 0; i + 1 < steps.size(); ++i) EXPECT_FLOAT_EQ(steps[i], subStep);
        if (!steps.empty()) {
            EXPECT_NEAR(steps.back(), c.last, 1e-5f) << c.dt;
        }
    }
}

TEST_F(TrafficAgentTest, BrakesAtARedNodeHonksWhileWaitingAndSetsOffAfterAPause) {
    const auto road = addRoad(graph, pointsAlong({0, 0, 0}, {0, 0, 4}, 8));
    road[1]->open = false;
    TrafficAgent& agent = agentOn(road[0]);
    RecordingHorn horn;
    agent.horn = &horn;

    std::vector<float> plays;
    float previousSpeed = agent.speed;
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t before = horn.plays;
        agent.Step(subStep);
        if (horn.plays > before) plays.push_back(float(i) * subStep);
        // Braking takes 80 m/s² times 0.08 s = 6.4 m/s off the speed in each step and ends at
        // exactly 0.
        EXPECT_NEAR(agent.speed, std::max(previousSpeed - 80 * subStep, 0.0f), 1e-4f);
        previousSpeed = agent.speed;
    }
    EXPECT_TRUE(agent.waiting);
    // Waiting is counted from the first step, so the time spent braking is part of it: 60 steps
    // make 4.8 s.
    EXPECT_NEAR(agent.waitTime, 60 * subStep, 1e-3f);
    EXPECT_EQ(agent.path.cur, road[0]) << "stopped before the red node";
    // With gaps of at most 2.08 s after a first honk at 0, there are at least three within 4.8 s,
    // at the latest at 0, 2.08 and 4.16.
    ASSERT_GE(plays.size(), 3u);
    EXPECT_EQ(plays.front(), 0.0f) << "the horn sounds at once";
    for (size_t i = 1; i < plays.size(); ++i) {
        EXPECT_GE(plays[i] - plays[i - 1], 1.0f - 1e-4f);
        EXPECT_LE(plays[i] - plays[i - 1], 2.0f + subStep);
    }

    road[1]->open = true;
    float waited = 0;
    // The limit of one second ends the loop if the agent never sets off; the check on the waited
    // time then fails.
    while (agent.speed == 0 && waited < 1) {
        agent.Step(subStep);
        waited += subStep;
    }
    EXPECT_LE(waited, 0.25f + 2 * subStep);
    // The loop stops after the first step with any speed, so this is one step's gain: 4 times 0.08
    // = 0.32 m/s.
    EXPECT_NEAR(agent.speed, 4 * subStep, 1e-4f) << "starts at 4 m/s²";
    EXPECT_FALSE(agent.waiting);
    EXPECT_EQ(agent.waitTime, 0.0f);
}

TEST_F(TrafficAgentTest, HeldUpByACarAheadOrThePlayersCarItWaitsAndHonks) {
    enum Cause { CarAhead, PlayersCar };
    for (const Cause cause : {CarAhead, PlayersCar}) {
        RoadGraph road;
        const auto nodes = addRoad(road, pointsAlong({0, 0, 0}, {0, 0, 4}, 10));
        TrafficSharedState& shared = TrafficSharedState::instance();
        // Only one cause applies at a time: for the car ahead, the player is moved far off the
        // road, and for the player's car, no node is marked as taken.
        shared.centreX = cause == PlayersCar ? 0 : 10000;
        shared.centreZ = 5;
        if (cause == CarAhead) nodes[2]->count = 1;
        TrafficAgent agent;
        agent.InitOnNode(nodes[0]);
        RecordingHorn horn;
        agent.horn = &horn;
        // 40 steps are 3.2 s, long enough for the honk at the start and a second one about two
        // seconds later at the latest.
        constexpr int32_t steps = 40;
        for (int32_t i = 0; i < steps; ++i) agent.Step(subStep);
        EXPECT_EQ(agent.speed, 0.0f) << cause;
        EXPECT_TRUE(agent.waiting) << cause;
        EXPECT_NEAR(agent.waitTime, steps * subStep, 1e-3f) << cause;
        EXPECT_GE(horn.plays, 2) << cause;

        // Both causes are cleared, whichever was set. The waiting ends in the very next step; the
        // speed is not checked, since setting off may take a pause.
        nodes[2]->count = 0;
        shared.centreX = 10000;
        agent.Step(subStep);
        EXPECT_FALSE(agent.waiting) << cause;
        EXPECT_EQ(agent.waitTime, 0.0f) << cause;
    }
}

TEST_F(TrafficAgentTest, TheSoleTakerOfANodeGoesAndTheJoinerWaits) {
    // Two roads merge at m and go on as one.
    GraphNode& m = addNode(graph, 0, 8);
    const auto out = addRoad(graph, pointsAlong({0, 0, 12}, {0, 0, 4}, 4));
    const auto left = addRoad(graph, {{-8, 0, 0}, {-4, 0, 4}});
    const auto right = addRoad(graph, {{8, 0, 0}, {4, 0, 4}});
    left[1]->turns.push_back({left[0], &m});
    right[1]->turns.push_back({right[0], &m});
    // A turn names the node one comes from and the node one goes to, so m needs one for each of
    // the merging roads.
    m.turns.push_back({left[1], out[0]});
    m.turns.push_back({right[1], out[0]});
    // The road out was made on its own, so its first turn has to be told that one arrives from m.
    out[0]->turns.front().from = &m;

    TrafficAgent& first = agentOn(left[1]);
    TrafficAgent& joiner = agentOn(right[1]);
    // The order decides who goes: the first to step finds m without another agent and counts as
    // its sole taker, the second finds it taken. Both are counted there all the same, hence 2.
    first.Step(subStep);
    joiner.Step(subStep);
    EXPECT_EQ(m.count, 2);
    EXPECT_TRUE(first.occupancy.soleOnNext);
    EXPECT_TRUE(first.occupancy.CanEnter());
    EXPECT_FALSE(joiner.occupancy.CanEnter());
    EXPECT_TRUE(joiner.waiting);
    EXPECT_FALSE(first.waiting);
}

TEST_F(TrafficAgentTest, ThePlayersCarCloseAheadStopsIt) {
    struct Case {
        float distance, degrees;
        bool stops;
    };
    // The distance limit lies between 5 and 7 m and the angle limit between 30 and 60 degrees, the
    // same to both sides.
    for (const Case& c : {Case{5, 30, true}, Case{7, 30, false}, Case{5, 60, false},
                          Case{5, -30, true}}) {
        RoadGraph road;
        const auto nodes = addRoad(road, pointsAlong({0, 0, 0}, {0, 0, 4}, 10));
        TrafficAgent agent;
        agent.InitOnNode(nodes[0]);
        agent.Step(subStep);  // on its way along +z at full speed
        const float angle = c.degrees * 3.14159265f / 180;
        // The angle is measured from +z, the way the agent drives: 5 m at 30 degrees is 2.5 m to
        // the side and 4.33 m ahead.
        TrafficSharedState::instance().centreX = agent.splineX + c.distance * std::sin(angle);
        TrafficSharedState::instance().centreZ = agent.splineZ + c.distance * std::cos(angle);
        agent.Step(subStep);
        // One step is enough to tell: an agent that brakes is already below cruising speed after
        // it.
        EXPECT_EQ(agent.speed < TrafficAgent::cruiseSpeed, c.stops)
            << c.distance << " m, " << c.degrees;
    }
}

// A traffic car whose box reaches that far from its centre to either end.
struct BoxedCar {
    explicit BoxedCar(float reach) {
        car.shape = Base::RCRef<GeomBox>(new GeomBox);
        car.shape->extents.halfExtents = {0.9f, 0.7f, reach};
    }
    AIAmbientCar car;
};

TEST_F(TrafficAgentTest, AFollowerStopsAMetreShortOfTheBackOfTheCarAhead) {
    enum Ahead { PlayersCar, CrashedCar };
    struct Case {
        Ahead ahead;
        float followerReach, aheadReach;
    };
    // Half the length of a short and a long car, and of a hatch.
    constexpr float shortCar = 1.85f, longCar = 2.9f, hatch = 2.2f;
    // The reaches add up to 5.1, 4.05, 4.75 and 4.75 m. With a metre between the ends, the first
    // pair has to stop with the centres at least 6.1 m apart, beyond the usual 6 m, so its upper
    // bound is 6.6 m; the second pair keeps the bound of 6 m.
    for (const Case& c :
         {Case{PlayersCar, longCar, hatch}, Case{PlayersCar, shortCar, hatch},
          Case{CrashedCar, longCar, shortCar}, Case{CrashedCar, shortCar, longCar}}) {
        SCOPED_TRACE(testing::Message() << "ahead " << c.ahead << ", reaches " << c.followerReach
                                        << " behind " << c.aheadReach);
        RoadGraph road;
        const auto nodes = addRoad(road, pointsAlong({0, 0, 0}, {0, 0, 4}, 12));
        constexpr float aheadAt = 30;
        TrafficSharedState& shared = TrafficSharedState::instance();
        shared.centreX = c.ahead == PlayersCar ? 0 : 10000;
        shared.centreZ = aheadAt;
        shared.playerReach = c.aheadReach;
        BoxedCar crashedBox(c.aheadReach), followerBox(c.followerReach);
        TrafficAgent crashed;
        crashed.crashed = true;
        crashed.car = &crashedBox.car;
        crashed.splineZ = aheadAt;
        if (c.ahead == CrashedCar) shared.crashedAgents.push_back(&crashed);
        TrafficAgent follower;
        follower.InitOnNode(nodes[0]);
        follower.car = &followerBox.car;
        // At cruising speed it comes up, stops, and closes up to the car ahead.
        for (int32_t i = 0; i < int32_t(8 / subStep); ++i) follower.Step(subStep);
        // The shared list outlives this turn of the loop but the crashed agent does not, so its
        // pointer has to go before the agent does.
        shared.crashedAgents.clear();
        EXPECT_EQ(follower.speed, 0.0f);
        const float between = aheadAt - follower.splineZ, reaches = c.followerReach + c.aheadReach;
        EXPECT_GE(between - reaches, 1.0f) << "metres between the ends";
        // Not held back farther than the 6 m a car ahead stops it within, or a little past the
        // metre where that is too near.
        EXPECT_LE(between, std::max(6.0f, reaches + 1.5f)) << "metres between the centres";
    }
}

TEST_F(TrafficAgentTest, CarsLeaveBeyondTheBubbleOrAfterWaitingBehindTheCamera) {
    placeTrafficCamera({0, 2, 0}, {0, 0, 1});
    struct Case {
        bool special;
        Vector3 at;
        float waited;
        bool despawns;
    };
    // The camera looks along +z, so z -30 is behind it. At z 500 both kinds leave without having
    // waited, at 300 neither does. Behind the camera a special car leaves after 1.5 s, while an
    // ordinary one stays at 1.5 s and leaves at 61 s. Ahead of the camera, at z 30, waiting does
    // not make them leave.
    const std::vector<Case> cases = {
        {false, {0, 1, 500}, 0, true},    {true, {0, 1, 500}, 0, true},
        {false, {0, 1, 300}, 0, false},   {true, {0, 1, 300}, 0, false},
        {true, {0, 1, -30}, 1.5f, true},  {true, {0, 1, 30}, 1.5f, false},
        {false, {0, 1, -30}, 1.5f, false}, {false, {0, 1, -30}, 61, true},
        {false, {0, 1, 30}, 61, false},     {true, {0, 1, 500}, 1.5f, true},
    };
    TrafficSharedState::instance().centreX = 0;
    for (const Case& c : cases) {
        AIAmbientCar car;
        car.special = c.special;
        TrafficAgent agent;
        agent.car = &car;
        agent.position = c.at;
        agent.splineX = c.at.x;
        agent.splineZ = c.at.z;
        agent.waitTime = c.waited;
        EXPECT_EQ(agent.ShouldDespawn(), c.despawns) << c.special << " at " << c.at.z;
    }
}

TEST_F(TrafficAgentTest, ThePathIsContinuousAcrossNodes) {
    const auto road = addRoad(graph, {{0, 0, 0}, {0, 0, 4}, {0, 0, 8}, {3, 0, 11}, {7, 0, 12},
                                      {11, 0, 12}, {15, 0, 12}});
    TrafficAgent& agent = agentOn(road[0]);
    Vector3 last = agent.PathPoint(agent.path.t);
    int32_t shifts = 0;
    const GraphNode* cur = agent.path.cur;
    // Ends after three changes of node or where the road runs out; the count below makes sure that
    // it was not the road.
    while (agent.path.next && agent.path.after && shifts < 3) {
        agent.Advance(0.05f);
        const Vector3 point = agent.PathPoint(agent.path.t);
        // Each advance is 0.05, so a jump where the path passes from one node to the next would
        // show as a larger distance.
        EXPECT_LT((point - last).length(), 0.06f) << "at node " << shifts;
        last = point;
        if (agent.path.cur != cur) ++shifts;
        cur = agent.path.cur;
    }
    EXPECT_EQ(shifts, 3);
}

TEST_F(TrafficAgentTest, ChoosesTheWayWithoutAgentsAhead) {
    GraphNode& fork = addNode(graph, 0, 0);
    const auto busy = addRoad(graph, pointsAlong({-4, 0, 4}, {0, 0, 4}, 5));
    const auto free = addRoad(graph, pointsAlong({4, 0, 4}, {0, 0, 4}, 5));
    fork.turns.push_back({nullptr, busy[0]});
    fork.turns.push_back({nullptr, free[0]});
    EXPECT_EQ(TrafficAgent::ChooseNextNode(nullptr, &fork), busy[0]) << "the first among equals";
    // The agent is on the fourth node of that way, not the first, so the choice looks several
    // nodes ahead.
    busy[3]->count = 1;
    EXPECT_EQ(TrafficAgent::ChooseNextNode(nullptr, &fork), free[0]);
}

TEST_F(TrafficAgentTest, AgentsBehindACrashedOneStop) {
    const auto road = addRoad(graph, pointsAlong({0, 0, 0}, {0, 0, 4}, 10));
    TrafficAgent& crashed = agentOn(road[1]);
    TrafficAgent& follower = agentOn(road[0]);
    crashed.Step(subStep);
    follower.Step(subStep);
    // No crash takes place here, so the mark on the agent and its entry in the shared list are
    // both set by hand.
    crashed.crashed = true;
    TrafficSharedState::instance().crashedAgents.push_back(&crashed);
    EXPECT_TRUE(follower.CrashedAgentAhead(subStep));
}

}  // namespace

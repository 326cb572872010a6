/*
 * Takes a traffic bubble through its life and checks what each call leaves behind: init with the
 * "res" property builds the network and its graph, update fills the list of free cars and the
 * table of lights, and execute moves the traffic once active is set. Tests that want agents
 * therefore call update before they spawn or run anything. Bubbles meet in TrafficSharedState, in
 * the current instance and, where a test installs one, in the entity host. The fixture resets the
 * shared state around each test and gives it a node file of its own.
 */
#include "core/base/ClassRegistry.h"
#include "core/entity/EntityHost.h"
#include "core/entity/EntityMng.h"
#include "traffic/AIAmbientCar.h"
#include "support/TempFolder.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/TrafficSharedState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

// The traffic's shared state afresh, its node file in a folder of the test's own.
class AIBubbleTest : public testing::Test {
protected:
    // The members are initialised before this body runs, so nodeFile is ready to be handed over.
    // The name is set after the reset, on the state that the test goes on to use.
    AIBubbleTest() {
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        TrafficSharedState::reset();
        TrafficSharedState::instance().nodeFileName = nodeFile;
    }
    // The body runs before the members are destroyed, so the shared state is reset while the
    // folder still exists.
    ~AIBubbleTest() override {
        TrafficSharedState::reset();
        EntityMng::setInstance(nullptr);
    }

    // A road of five axes from the world's origin to (20, 40): room for cars to spawn.
    static std::vector<uint8_t> road() {
        // Evenly spaced, axes 1 to 5 land at (0, 0), (5, 10), (10, 20), (15, 30) and (20, 40) once
        // calibrated; the tests below pick them by these ids.
        Formats::TrafficNetworkWriter network;
        network.path(network.multiAxis(fromWorld(0, 0), fromWorld(20, 40), 5));
        return network.bytes();
    }

    // Feeds the data to init as the "res" property. The build reports to the error stream, so that
    // is captured and dropped. googletest allows one such capture at a time: a caller must not
    // have its own open.
    static Base::RCRef<AIBubble> builtBubble(const std::vector<uint8_t>& data) {
        Base::RCRef<AIBubble> bubble(new AIBubble);
        aimstream in(data.data(), int32_t(data.size()));
        testing::internal::CaptureStderr();
        bubble->init(in, Base::Name("res"), Entity::Fresh);
        testing::internal::GetCapturedStderr();
        return bubble;
    }

    TempFolder folder;
    // Built from folder, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const std::string nodeFile = folder / "trafficNodes.cfg";
};

TEST_F(AIBubbleTest, IsRegisteredAndTheLastMadeIsTheInstanceUntilItGoes) {
    const Base::ClassInfo* info = Base::ClassRegistry::instance().find(Base::Name("AIBubble"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(AIBubble::instance(), nullptr);
    // Made through the registry's class info rather than with new, which shows that a bubble made
    // by name becomes the instance too.
    Base::RCRef<AIBubble> first = Base::dynamicRefCast<AIBubble>(info->createInstance());
    ASSERT_TRUE(first);
    EXPECT_EQ(AIBubble::instance(), first.get());
    {
        Base::RCRef<AIBubble> second(new AIBubble);
        EXPECT_EQ(AIBubble::instance(), second.get());
    }
    // The instance does not fall back to the first bubble, although that one still lives.
    EXPECT_EQ(AIBubble::instance(), nullptr);
    first = nullptr;
    EXPECT_EQ(AIBubble::instance(), nullptr);
}

TEST_F(AIBubbleTest, ResBuildsTheNetworkAndItsGraphAndWritesTheNodeFile) {
    Base::RCRef<AIBubble> bubble = builtBubble(road());
    ASSERT_EQ(bubble->structure.axes.size(), 5u);
    // Halfway between (0, 0) and (20, 40). The tolerance takes up the rounding of the way into the
    // construction plane and back.
    EXPECT_NEAR(bubble->structure.axes.at(3).y, 20, 1e-3f);
    // The path makes a single connection through axis 2, from 1 to 3.
    EXPECT_EQ(bubble->structure.axes.at(2).node->turns.size(), 1u);
    EXPECT_GE(bubble->graph.nodes.size(), 3u);
    std::ostringstream positions;
    bubble->structure.SynchronizeTo(positions);
    // No node file existed before, so init must have written this one, with the same text that the
    // structure gives for its axes now.
    const std::vector<uint8_t> file = TempFolder::readFile(nodeFile);
    EXPECT_EQ(std::string(file.begin(), file.end()), positions.str());

    // Other properties change nothing; "res" again is refused.
    aimstream nothing(nullptr, 0);
    bubble->init(nothing, Base::Name("dyn"), Entity::Fresh);
    // The same good data as before, so the refusal can only come from the repetition.
    const std::vector<uint8_t> again = road();
    aimstream in(again.data(), int32_t(again.size()));
    EXPECT_EQ(failureOf([&] { bubble->init(in, Base::Name("res"), Entity::Fresh); }),
              "AIBubble \"res\": the network is built already");

    // A clone is a new bubble, unbuilt.
    Base::RCRef<AIBubble> clone = Base::dynamicRefCast<AIBubble>(bubble->clone());
    EXPECT_TRUE(clone->structure.axes.empty());
}

TEST_F(AIBubbleTest, AnExistingNodeFileMovesTheAxesAndTheGraphAfterThem) {
    // The text is a count line and then one line per axis, its id and its new position: axis 3
    // goes from (10, 20) to (4, 30).
    TempFolder::writeFile(nodeFile, {'c', 'o', 'u', 'n', 't', '=', '1', '\n',
                                     '3', ' ', '(', '4', ',', '3', '0', ')', '\n'});
    Base::RCRef<AIBubble> bubble = builtBubble(road());
    const Traffic::Axis& moved = bubble->structure.axes.at(3);
    EXPECT_EQ(moved.x, 4);
    EXPECT_EQ(moved.y, 30);
    // The graph node must follow the moved axis; the axis's y is the node's z.
    EXPECT_EQ(moved.node->x, 4);
    EXPECT_EQ(moved.node->z, 30);
    EXPECT_NEAR(bubble->structure.axes.at(1).y, 0, 1e-3f);  // not listed: as built

    // Axis 7 does not exist in a road of five, and a listed id that is not found fails the whole
    // init.
    TempFolder::writeFile(nodeFile, {'c', 'o', 'u', 'n', 't', '=', '1', '\n', '7', ' ', '(', '4',
                                     ',', '3', '0', ')', '\n'});
    // Not made by builtBubble: failureOf has to wrap init alone, so that the capture is still
    // closed after the failure.
    Base::RCRef<AIBubble> refused(new AIBubble);
    const std::vector<uint8_t> data = road();
    aimstream in(data.data(), int32_t(data.size()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf([&] { refused->init(in, Base::Name("res"), Entity::Fresh); }),
              "Structure::SynchronizeFrom() failed: has no axis with idx == 7");
    testing::internal::GetCapturedStderr();
}

TEST_F(AIBubbleTest, EveryThirdOfTheCarsStartsWithTheSpecialOne) {
    std::vector<int32_t> special;
    for (int32_t d = 0; d < 200; ++d)
        if (AIBubble::carSceneName(d, 200) == AIAmbientCar::specialScene) special.push_back(d);
    // 200 / 3 is 66 in whole numbers, and the multiples of 66 below 200 are four, not three.
    EXPECT_EQ(special, (std::vector<int32_t>{0, 66, 132, 198}));
    // Under three cars only the first is special.
    EXPECT_EQ(AIBubble::carSceneName(0, 2), AIAmbientCar::specialScene);
    // Here 2 / 3 is 0 in whole numbers, so there is no step to count by and the second car must
    // stay ordinary.
    EXPECT_NE(AIBubble::carSceneName(1, 2), AIAmbientCar::specialScene);
}

TEST_F(AIBubbleTest, TheFirstBubbleBuildsItsCarsAndASecondGetsNone) {
    Base::RCRef<AIBubble> first = builtBubble(road());
    // The cars are there after init already, but none is free for an agent until update.
    ASSERT_EQ(first->cars.size(), 200u);
    first->update(Entity::Fresh);
    EXPECT_EQ(first->agents.freeCars.size(), 200u);
    first->update(Entity::Fresh);
    EXPECT_EQ(first->agents.freeCars.size(), 200u) << "once";

    // The first bubble is still alive here, with its 200 cars.
    Base::RCRef<AIBubble> second = builtBubble(road());
    second->update(Entity::Fresh);
    EXPECT_TRUE(second->agents.freeCars.empty());
}

TEST_F(AIBubbleTest, FramesBeforeTheLevelStartsMoveNothing) {
    Base::RCRef<AIBubble> bubble = builtBubble(road());
    bubble->update(Entity::Fresh);
    // A mark that reveals whether a frame writes the shared centre while active is unset.
    TrafficSharedState::instance().centreX = 123;
    for (int32_t frame = 0; frame < 10; ++frame) bubble->execute();
    EXPECT_TRUE(bubble->agents.agents.empty());
    EXPECT_EQ(bubble->agents.spawner.timer, 0.0f);
    EXPECT_EQ(TrafficSharedState::instance().centreX, 123.0f);
}

TEST_F(AIBubbleTest, TeardownTakesItsAgentsAndCarsOffTheCrashedLists) {
    Base::RCRef<AIBubble> bubble = builtBubble(road());
    bubble->update(Entity::Fresh);
    Traffic::GraphNode* start = bubble->structure.axes.at(1).node;
    ASSERT_TRUE(bubble->agents.SpawnAgent(start));
    TrafficSharedState& shared = TrafficSharedState::instance();
    // Both lists live in the shared state and outlast the bubble. The agent's entry is the address
    // of an element inside the bubble's own list, so it would dangle if teardown left it there.
    shared.crashedAgents.push_back(&bubble->agents.agents.front());
    shared.crashedCars.push_back(bubble->agents.activeCars.front());
    // Drops the only reference the test holds, which runs the teardown.
    bubble = nullptr;
    EXPECT_TRUE(shared.crashedAgents.empty());
    EXPECT_TRUE(shared.crashedCars.empty());
    EXPECT_EQ(AIBubble::instance(), nullptr);
}

TEST_F(AIBubbleTest, TheHudSeesEveryAgentOnTheGroundWithItsSpeedAndKind) {
    Base::RCRef<AIBubble> bubble = builtBubble(road());
    bubble->update(Entity::Fresh);
    EXPECT_TRUE(bubble->hudAgents().empty());
    ASSERT_TRUE(bubble->agents.SpawnAgent(bubble->structure.axes.at(1).node));
    Traffic::TrafficAgent& agent = bubble->agents.agents.front();
    // The height of -1 must not come through: the HUD gets 0 and keeps only x and z.
    agent.position = {12, -1, 34};
    agent.speed = 7.5f;
    agent.special = true;
    const IHudAgentSource& source = *bubble;
    const std::vector<HudAgent> seen = source.hudAgents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].position.x, 12.0f);
    EXPECT_EQ(seen[0].position.y, 0.0f);
    EXPECT_EQ(seen[0].position.z, 34.0f);
    EXPECT_EQ(seen[0].speed, 7.5f);
    EXPECT_TRUE(seen[0].special);
}

// A host whose frames last half a second, logging the channels joined and left.
class HalfSecondHost : public EntityHost {
public:
    // Installs itself for as long as it lives. Tests declare it before their bubbles, so that it
    // is destroyed after them.
    HalfSecondHost() { install(this); }
    ~HalfSecondHost() { install(nullptr); }

    // Only logs and joins nothing, which is why the tests call execute themselves.
    void joinChannel(const Base::Name& channel, Entity&, int32_t priority) override {
        log.push_back(std::string("join ") + channel.c_str() + " " + std::to_string(priority));
    }
    void leaveChannel(const Base::Name& channel, Entity&) override {
        log.push_back(std::string("leave ") + channel.c_str());
    }
    float getDeltaTime() const override { return 0.5f; }
    float gameClock() const override { return 0; }

    std::vector<std::string> log;
};

TEST_F(AIBubbleTest, ExecuteRunsTheLightsOnlyOnceTheLevelMadeItActive) {
    HalfSecondHost host;
    Base::RCRef<AIBubble> bubble = builtBubble(road());
    // The road has no controller records, so this makes controller 1 on the spot.
    Traffic::SemaphorHost& lights = bubble->structure.hosts[1];
    lights.Setup(15, 3.5f);
    bubble->enable();
    bubble->execute();
    // Enabling alone is not enough: with active unset the frame leaves the lights' clock at 0.
    EXPECT_EQ(lights.timer, 0);
    bubble->active = true;
    bubble->execute();
    // The first active frame includes the warm-up, so its time is only known to be above 0; the
    // next frame must add exactly one step of 0.5.
    const float started = lights.timer;
    EXPECT_GT(started, 0);
    bubble->execute();
    EXPECT_FLOAT_EQ(lights.timer, started + 0.5f) << "the warm-up runs once";
    bubble->disable();
    EXPECT_EQ(host.log, (std::vector<std::string>{"join execute 0", "leave execute"}));
}

// A road from 300 m out that ends 60 m past the bubble's centre, the world's origin.
TEST_F(AIBubbleTest, ALevelStartsWithTrafficThatHasDrivenUpToThePlayer) {
    HalfSecondHost host;
    Formats::TrafficNetworkWriter network;
    // 390 m of road in 36 chords of about 10.8 m. It passes the origin at about 23 m, so a car
    // nearer than 30 m must be on the 38 m or so around that closest point.
    network.path(network.multiAxis(fromWorld(150, 300), fromWorld(0, -60), 37));
    Base::RCRef<AIBubble> bubble = builtBubble(network.bytes());
    bubble->update(Entity::Fresh);
    bubble->active = true;
    // A single frame has to be enough, since the warm-up runs within it.
    bubble->execute();
    ASSERT_FALSE(bubble->agents.agents.empty());
    float nearest = FLT_MAX;
    for (const Traffic::TrafficAgent& agent : bubble->agents.agents)
        nearest = std::min(nearest, std::hypot(agent.splineX, agent.splineZ));
    // No car appears within 50 m, and none drives 20 m in the frame's half second.
    EXPECT_LT(nearest, 30);
}

TEST_F(AIBubbleTest, OnlyTheRunsFirstUpdateMakesTheLights) {
    Base::RCRef<AIBubble> first = builtBubble(road());
    Base::RCRef<AIBubble> second = builtBubble(road());
    for (AIBubble* bubble : {first.get(), second.get()}) {
        bubble->structure.hosts[1].Setup(15, 3.5f);
        // Filled by hand, as the road's data has no light records; both bubbles get the same row,
        // so only the order of their updates can make a difference.
        bubble->structure.lightTable = {{u"trafficLight1", 0, 0, 1, 1, 0}};
    }
    testing::internal::CaptureStderr();
    first->update(Entity::Fresh);
    first->update(Entity::Fresh);
    second->update(Entity::Fresh);
    testing::internal::GetCapturedStderr();
    // Still one row after two updates: the second did not add it again.
    EXPECT_EQ(first->structure.lights->table.size(), 1u);
    EXPECT_TRUE(second->structure.lights->table.empty());
}

TEST_F(AIBubbleTest, ANetworkWithoutPlacesToSpawnIsReportedAndGetsNoTraffic) {
    Formats::TrafficNetworkWriter straight;
    // Three axes in a line make a single connection, too few nodes for the spawner.
    straight.path(straight.multiAxis(fromWorld(0, 0), fromWorld(0, 20), 3));
    const std::vector<uint8_t> data = straight.bytes();
    Base::RCRef<AIBubble> bubble(new AIBubble);
    aimstream in(data.data(), int32_t(data.size()));
    testing::internal::CaptureStderr();
    bubble->init(in, Base::Name("res"), Entity::Fresh);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("AIBubble: no ambient traffic: ZonalSpawner::Init() failed: owerall node "
                       "count too low"),
              std::string::npos)
        << log;
    // The spawner's failure is logged and does not fail init: the network stays built, and updates
    // and steps still run, only without agents.
    EXPECT_EQ(bubble->structure.axes.size(), 3u);
    bubble->update(Entity::Fresh);
    bubble->active = true;
    bubble->step(3);
    EXPECT_TRUE(bubble->agents.agents.empty());
}

}  // namespace

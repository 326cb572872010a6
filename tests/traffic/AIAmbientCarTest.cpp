/*
 * Tests the ambient traffic car together with the agent that drives it, the manager that owns the
 * agent and a real physics world. A test lays a road, spawns an agent with a new car on it and
 * steps or places the agent. updateCar() then carries the agent's pose to the car, choosing detail
 * from the camera's place and physics from the player's. Contacts arise only while simulate()
 * advances the world, and a crash shows in the car's state, in its agent and in the shared traffic
 * lists, which the manager's update later clears.
 */
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityMng.h"
#include "physics/BodyBoxes.h"
#include "physics/LevelMeshSupport.h"
#include "physics/PhysWorld.h"
#include "scene/Transform.h"
#include "support/EncodedBytes.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AmbientTestScenes.h"
#include "traffic/AgentManager.h"
#include "traffic/TrafficGraphFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Traffic::TrafficAgent;

// Two triangles share the diagonal from (-half, -half) to (half, half). Both are wound so that the
// cross product of their edges points up; new triangles should keep that order.
std::vector<SurfaceTriangle> square(float half, float y) {
    return {{"road", {Vector3{-half, y, -half}, Vector3{-half, y, half}, Vector3{half, y, half}}},
            {"road", {Vector3{-half, y, -half}, Vector3{half, y, half}, Vector3{half, y, -half}}}};
}

// Cars built in a stepping physics world over a level plane at y 0 with a deck at y 6 across
// x from -220 to -180, under an entity manager; the camera at the origin looking along +z.
class AIAmbientCarTest : public TrafficStateTest {
protected:
    AIAmbientCarTest() {
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        world->create();
        // The world takes its settings from a stream, so two floats are encoded in memory in place
        // of a file.
        std::vector<uint8_t> sim = encodedBytes([](aostream& out) {
            writeFloat(out, 0);
            writeFloat(out, 100);
        });
        aimstream in(sim.data(), int32_t(sim.size()));
        world->init(in, Base::Name("sim"), Entity::Fresh);
        world->scene()->addShape(ground.shape);
        world->scene()->addShape(deck.shape);
        boxes = new BodyBoxes(world);
        placeTrafficCamera({0, 2, 0}, {0, 0, 1});
        TrafficSharedState::instance().centreX = 0;
    }
    // The agents go before the cars they point to, and the shapes leave the scene before the world
    // is destroyed. All of this must happen here, while the members still exist, and the entity
    // manager is released last.
    ~AIAmbientCarTest() override {
        manager.Clear();
        cars.clear();
        handles.clear();
        boxes->clear();
        world->scene()->removeShape(ground.shape);
        world->scene()->removeShape(deck.shape);
        world->destroy();
        EntityMng::setInstance(nullptr);
    }

    // The fixture keeps counted references to both the handle and the car, so the plain reference
    // returned stays good until the destructor clears them.
    AIAmbientCar& car() {
        Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name("AIAmbientCar"), nullptr, 1);
        handles.push_back(handle);
        Base::RCRef<AIAmbientCar> made = Base::dynamicRefCast<AIAmbientCar>(handle->getEntity());
        made->buildCar("AmbientTestScn");
        cars.push_back(made);
        return *made;
    }

    // A road along +z at x, and an agent with a new car on its node nearest to z.
    TrafficAgent& drive(float x, float z, bool lowered = false, const Vector3& way = {0, 0, 4}) {
        const auto road = addRoad(graph, pointsAlong({x, 0, z}, way, 10));
        for (Traffic::GraphNode* node : road) node->lowered = lowered;
        // The free car is queued first so that SpawnAgent has one to give to the new agent.
        manager.freeCars.push_back(&car());
        EXPECT_TRUE(manager.SpawnAgent(road[0]));
        // Tests hold this reference across another drive(), so adding an agent must not move the
        // earlier ones.
        TrafficAgent& agent = manager.agents.back();
        agent.Step(0);
        return agent;
    }

    void simulate(float seconds) {
        // The half rounds to the nearest whole step. With a step of 0.01 s, 0.1 s could divide to
        // 9.999 in floats and would otherwise lose its tenth step.
        for (int32_t i = int32_t(seconds / world->step() + 0.5f); i > 0; --i)
            world->advance(world->step());
    }

    // Both meshes are declared before the world, so they are destroyed after it.
    LevelMesh ground{square(300, 0)};
    LevelMesh deck{
        {{"road", {Vector3{-220, 6, -300}, Vector3{-220, 6, 300}, Vector3{-180, 6, 300}}},
         {"road", {Vector3{-220, 6, -300}, Vector3{-180, 6, 300}, Vector3{-180, 6, -300}}}}};
    Base::RCRef<PhysWorld> world{new PhysWorld};
    Base::RCRef<BodyBoxes> boxes;
    std::vector<Base::RCRef<HEntity>> handles;
    std::vector<Base::RCRef<AIAmbientCar>> cars;
    Traffic::RoadGraph graph;
    Traffic::AgentManager manager;
    const Vector3 camera{0, 2, 0};
    // About 700 m from the origin, which keeps the player out of tests that are about the camera
    // or the road.
    const Vector3 farPlayer{500, 0, 500};
};

TEST_F(AIAmbientCarTest, BuildsIdleHiddenAndParkedWithADisabledBody) {
    AIAmbientCar& built = car();
    EXPECT_EQ(built.state, AIAmbientCar::Idle);
    EXPECT_EQ(built.lod, AIAmbientCar::Hidden);
    EXPECT_FALSE(built.special);
    // The lines below dereference these, so the test stops here if one is missing.
    ASSERT_TRUE(built.hiNode && built.loNode && built.body.body && built.shape);
    EXPECT_EQ(built.curNode, built.hiNode);
    // Parked at x 10000, the idle car is far outside the ground, which ends at 300.
    EXPECT_NEAR(built.hiNode->getPosition(Node::SpaceLocal).x, 10000, 1e-3f);
    // ODE does not move a disabled body, so an idle car costs no simulation and cannot fall.
    EXPECT_FALSE(dBodyIsEnabled(built.body.body));
    EXPECT_FALSE(built.physical);
}

TEST_F(AIAmbientCarTest, DetailFollowsTheCamerasDistance) {
    struct Case {
        float distance;
        int32_t lod;
    };
    TrafficAgent& agent = drive(40, 0);
    AIAmbientCar& driven = *agent.car;
    // One car runs through all the cases in order, so the last one also shows that a hidden car
    // returns to full detail.
    for (const Case& c : {Case{10, AIAmbientCar::High}, Case{100, AIAmbientCar::Low},
                          Case{200, AIAmbientCar::Hidden}, Case{10, AIAmbientCar::High}}) {
        agent.position = {0, 1, c.distance};
        driven.updateCar(camera - Vector3{0, 2, 0}, farPlayer);
        EXPECT_EQ(driven.lod, c.lod) << c.distance;
        EXPECT_EQ(driven.hiShown, c.lod == AIAmbientCar::High) << c.distance;
        EXPECT_EQ(driven.loShown, c.lod == AIAmbientCar::Low) << c.distance;
    }
    // The limit itself changes nothing. The loop left the car at High, so 20 m keeps High; after
    // 100 m has made it Low, the same 20 m keeps Low.
    agent.position = {0, 0, 20};
    driven.updateCar({0, 0, 0}, farPlayer);
    EXPECT_EQ(driven.lod, AIAmbientCar::High) << "exactly 20 m keeps the detail it had";
    agent.position = {0, 0, 100};
    driven.updateCar({0, 0, 0}, farPlayer);
    agent.position = {0, 0, 20};
    driven.updateCar({0, 0, 0}, farPlayer);
    EXPECT_EQ(driven.lod, AIAmbientCar::Low);
}

TEST_F(AIAmbientCarTest, FollowsTheGroundAndFindsALoweredRoadFromBelow) {
    struct Case {
        bool lowered;
        float height;
    };
    // At x -200 the deck at height 6 lies above the ground at 0. An ordinary road puts the car on
    // the deck, and a lowered one puts it on the ground beneath.
    for (const Case& c : {Case{false, 6}, Case{true, 0}}) {
        TrafficAgent& agent = drive(-200, 10, c.lowered);
        agent.Step(0.08f);
        agent.car->updateCar({-200, 0, 5}, farPlayer);
        const ::Transform& placed = agent.car->curNode->getTransform(Node::SpaceLocal);
        EXPECT_NEAR(placed.translation.y, c.height, 1e-3f) << c.lowered;
        EXPECT_NEAR(placed.translation.z, agent.position.z, 1e-4f);
        EXPECT_NEAR(agent.car->pitch, 0, 1e-4f);
        // Heading +z: the car's forward axis stays +z.
        EXPECT_NEAR(placed.matrix.m[2][2], 1, 1e-4f);
    }
}

// On a slope of one in ten the car pitches about its side axis, nose up the hill, and on a slope
// across its way it leans about its forward axis, the high side up.
TEST_F(AIAmbientCarTest, PitchesUpASlopeAndLeansAcrossOne) {
    // The first ramp climbs 10 over 100 along z, the second 6 over 60 along x, so both rise one in
    // ten.
    const Vector3 a{100, 0, 0}, b{100, 10, 100}, c{140, 10, 100}, d{140, 0, 0};
    const Vector3 e{200, 0, 0}, f{200, 0, 100}, g{260, 6, 100}, h{260, 6, 0};
    LevelMesh ramps{{{"road", {a, b, c}}, {"road", {a, c, d}}, {"road", {e, f, g}},
                     {"road", {e, g, h}}}};
    world->scene()->addShape(ramps.shape);
    struct Case {
        const char* slope;
        float x;
        Vector3 forward, side;
    };
    // The direction (0.1, 1) scaled to length 1: a rise of about 0.0995 for a run of about 0.995.
    const float rise = 0.1f / std::sqrt(1.01f), run = 1 / std::sqrt(1.01f);
    for (const Case& slope : {Case{"up", 120, {0, rise, run}, {1, 0, 0}},
                              Case{"across", 230, {0, 0, 1}, {run, rise, 0}}}) {
        TrafficAgent& agent = drive(slope.x, 40);
        agent.Step(0.08f);
        agent.car->updateCar({slope.x, 0, 35}, farPlayer);
        ASSERT_EQ(agent.car->lod, AIAmbientCar::High);
        const Matrix3& placed = agent.car->curNode->getTransform(Node::SpaceLocal).matrix;
        // Row 2 of the matrix is the car's forward axis and row 0 its side axis. Going uphill
        // tilts only the first, and driving across the slope only the second.
        const Vector3 forward{placed.m[2][0], placed.m[2][1], placed.m[2][2]};
        const Vector3 side{placed.m[0][0], placed.m[0][1], placed.m[0][2]};
        EXPECT_LT((forward - slope.forward).length(), 1e-3f)
            << slope.slope << ": forward " << forward.x << ", " << forward.y << ", " << forward.z;
        EXPECT_LT((side - slope.side).length(), 1e-3f)
            << slope.slope << ": side " << side.x << ", " << side.y << ", " << side.z;
    }
    // The ramps are local to this test, so their shape must leave the scene before they are
    // destroyed.
    world->scene()->removeShape(ramps.shape);
}

TEST_F(AIAmbientCarTest, FacesTheWayItsAgentDrives) {
    const Vector3 ways[] = {{4, 0, 0}, {-4, 0, 0}, {0, 0, -4}, {3, 0, 3}};
    float x = -100;
    for (const Vector3& way : ways) {
        // x is stepped before use, so the roads start at -80, -60, -40 and -20, all clear of the
        // deck's edge at -180.
        TrafficAgent& agent = drive(x += 20, 50, false, way);
        agent.Step(0.08f);
        agent.car->updateCar({x, 0, 45}, farPlayer);
        const Matrix3& placed = agent.car->curNode->getTransform(Node::SpaceLocal).matrix;
        // Only the direction matters: (3, 0, 3) becomes about (0.707, 0, 0.707).
        const Vector3 forward = way.normalized();
        EXPECT_NEAR(placed.m[2][0], forward.x, 1e-3f) << way.x << ", " << way.z;
        EXPECT_NEAR(placed.m[2][2], forward.z, 1e-3f) << way.x << ", " << way.z;
    }
}

TEST_F(AIAmbientCarTest, ThePlayersCarCrashesItTheLevelDoesNot) {
    TrafficAgent& agent = drive(0, 10);
    // Both roads run along +z, so starting at 6 puts this car behind the one at 10.
    TrafficAgent& follower = drive(0, 6);
    // Lowered into the ground: touching the level alone.
    agent.position = {0, 0.5f, 10};
    // The player stands 3 m ahead of the agent, near enough for the car to become physical.
    // Without that, the check that the level causes no crash would prove nothing.
    agent.car->updateCar(camera, {0, 0, 13});
    ASSERT_TRUE(agent.car->physical);
    simulate(0.1f);
    EXPECT_FALSE(agent.crashed);
    EXPECT_EQ(agent.car->state, AIAmbientCar::Driven);

    // A box stands in for the player's car, centred 3.5 m ahead of the agent. It is added only
    // after the first run, so the crash can come from nothing else.
    boxes->add({0.9f, 0.7f, 2.2f}, {0, 0.7f, 13.5f}, 1200);
    simulate(0.1f);
    EXPECT_TRUE(agent.crashed);
    EXPECT_EQ(agent.car->state, AIAmbientCar::Crashed);
    EXPECT_TRUE(dBodyIsEnabled(agent.car->body.body));
    const auto& shared = TrafficSharedState::instance();
    EXPECT_EQ(shared.crashedAgents.front(), &agent);
    EXPECT_EQ(shared.crashedCars.front(), agent.car);

    // The first step after the crash gives the speeds to compare with, and the second must lower
    // both.
    follower.Step(0.08f);
    agent.Step(0.08f);
    const float followerSpeed = follower.speed, agentSpeed = agent.speed;
    follower.Step(0.08f);
    agent.Step(0.08f);
    EXPECT_LT(follower.speed, followerSpeed) << "brakes behind the crashed car";
    EXPECT_LT(agent.speed, agentSpeed);
}

TEST_F(AIAmbientCarTest, ACrashedCarInViewIsKeptAndOutOfViewRecycled) {
    TrafficAgent& agent = drive(0, 30);
    agent.Step(0.08f);
    agent.car->updateCar(camera, agent.position);
    // Centred 1 m from the agent, the box overlaps the car at once, so a short run is enough for
    // the crash.
    boxes->add({0.9f, 0.7f, 2.2f}, agent.position + Vector3{0, 0, 1}, 1200);
    simulate(0.05f);
    // Recycling removes the agent, so its car is remembered here and agent must not be used after
    // the second Update. The fixture's own reference keeps the car alive.
    AIAmbientCar* crashed = agent.car;
    ASSERT_EQ(crashed->state, AIAmbientCar::Crashed);

    manager.Update(0.08f);
    EXPECT_EQ(manager.agents.size(), 1u) << "in front of the camera";
    // Turning the camera to -z puts the car, near z 30, behind it. Nothing else changes between
    // the two updates, so the view alone decides the recycling.
    placeTrafficCamera({0, 2, 0}, {0, 0, -1});
    manager.Update(0.08f);
    EXPECT_TRUE(manager.agents.empty());
    EXPECT_EQ(manager.recycledCars.front(), crashed);
    EXPECT_EQ(crashed->state, AIAmbientCar::Idle);
    EXPECT_TRUE(TrafficSharedState::instance().crashedCars.empty());
    EXPECT_TRUE(TrafficSharedState::instance().crashedAgents.empty());
}

}  // namespace

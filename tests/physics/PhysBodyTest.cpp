/*
 * Tests the motion and life of physics bodies on top of ODE: free fall against a closed formula,
 * boxes resting on contact joints, mass and pose conversion, and listeners across a second create.
 * The first three tests take their world and boxes from the shared fixture. The other two build a
 * world themselves, create it before their body and destroy the body before the world.
 */
#include "core/base/Errors.h"
#include "physics/PhysWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float gravity = -9.81f;

}  // namespace

TEST_F(PhysWorldTest, ABodyFallsUnderGravityAsTheIntegratorSays) {
    readParameter("env", {0, gravity, 0});
    BodyBoxes::Box& box = boxes->add({0.5f, 0.5f, 0.5f}, {0, 100, 0}, 2);
    const int32_t steps = 50;
    simulate(steps * world->step());
    // Semi-implicit Euler: the velocity first, then the position with the new velocity.
    double h = world->step();
    double velocity = gravity * h * steps;
    // After n steps the drop is g h² (1 + 2 + ... + n). With h = 0.01 and n = 50 that is 9.81 *
    // 0.0001 * 1275, about 1.251, while exact motion over half a second would give 1.226.
    double height = 100 + gravity * h * h * steps * (steps + 1) / 2;
    EXPECT_NEAR(dBodyGetLinearVel(box.body.body)[1], velocity, 1e-4);
    EXPECT_NEAR(box.body.getPose().position.y, height, 1e-4);
    // The shape's transform must follow the body, or collisions would be tested at the old place.
    EXPECT_NEAR(box.shape->transform.translation.y, height, 1e-4);
}

TEST_F(PhysWorldTest, ContactJointsStopABoxOnAStaticFloor) {
    readParameter("env", {0, gravity, 0});
    // Mass 0 makes the box static. Its half height of 0.5 around y = -0.5 puts the top at 0, so a
    // unit box comes to rest with its centre at 0.5.
    boxes->add({20, 0.5f, 20}, {0, -0.5f, 0}, 0);
    BodyBoxes::Box& box = boxes->add({0.5f, 0.5f, 0.5f}, {0, 1.5f, 0}, 1);
    simulate(2);
    EXPECT_NEAR(box.body.getPose().position.y, 0.5f, 0.02f);
    EXPECT_NEAR(dBodyGetLinearVel(box.body.body)[1], 0, 0.05);
}

TEST_F(PhysWorldTest, AStackOfBoxesDroppedOnTheFloorComesToRest) {
    readParameter("env", {0, gravity, 0});
    boxes->add({20, 0.5f, 20}, {0, -0.5f, 0}, 0);
    std::vector<PhysBody*> stack;
    // The centres start at 0.6, 1.7 and 2.8, which leaves gaps of 0.1 under the unit boxes; at
    // rest they should be at 0.5, 1.5 and 2.5.
    for (int32_t level = 0; level < 3; ++level)
        stack.push_back(&boxes->add({0.5f, 0.5f, 0.5f}, {0, 0.6f + 1.1f * level, 0}, 1).body);
    simulate(4);
    for (int32_t level = 0; level < 3; ++level) {
        PhysBody& body = *stack[size_t(level)];
        Pose pose = body.getPose();
        EXPECT_NEAR(pose.position.y, 0.5f + level, 0.05f) << "box " << level;
        EXPECT_NEAR(pose.position.x, 0, 1e-3f) << "box " << level;
        const dReal* velocity = dBodyGetLinearVel(body.body);
        EXPECT_LT(std::hypot(velocity[0], velocity[1], velocity[2]), 0.01) << "box " << level;
        // A quaternion and its negative are the same rotation, so w may be 1 or -1 for an upright
        // box.
        EXPECT_NEAR(std::fabs(pose.rotation.w), 1, 1e-3) << "box " << level;
    }
}

TEST(PhysBodyTest, CreationMassFrameAndPose) {
    Base::RCRef<PhysWorld> world(new PhysWorld);
    PhysBody body;
    // The world object exists but its create has not run yet, so the body has nothing to be made
    // in.
    EXPECT_THROW(body.create(world), Base::Errors::Simple);
    EXPECT_THROW(body.getPose(), Base::Errors::Simple);
    body.destroy();  // never created: nothing happens
    world->create();
    body.create(world);
    // The ODE body carries a pointer back to its PhysBody, so the object must stay at this address
    // while the body exists.
    EXPECT_EQ(dBodyGetData(body.body), &body);

    body.setMass(4, 1, 2, 3, 0.1f, 0.2f, 0.3f);
    dMass mass;
    dBodyGetMass(body.body, &mass);
    EXPECT_FLOAT_EQ(float(mass.mass), 4);
    // The off-diagonal terms come I12, I23, I13.
    EXPECT_FLOAT_EQ(float(mass.I[1]), 0.1f);
    // ODE stores the inertia in rows of four, so index 1 is row 0, column 1, index 6 is row 1,
    // column 2 and index 2 is row 0, column 2.
    EXPECT_FLOAT_EQ(float(mass.I[6]), 0.2f);
    EXPECT_FLOAT_EQ(float(mass.I[2]), 0.3f);
    EXPECT_THROW(body.setMass(-1, 1, 1, 1, 0, 0, 0), Base::Errors::Simple);

    // A quarter turn about y, placed at (1, 2, 3): the world x axis is the body's z axis.
    const dReal quarterTurnY[4] = {std::sqrt(0.5), 0, std::sqrt(0.5), 0};
    dBodySetQuaternion(body.body, quarterTurnY);
    dBodySetPosition(body.body, 1, 2, 3);
    // The offset from the body is (2, 2, 3) - (1, 2, 3) = (1, 0, 0), which the inverse turn takes
    // to (0, 0, 1).
    Vector3 local = body.worldToLocal({2, 2, 3});
    EXPECT_NEAR(local.x, 0, 1e-6);
    EXPECT_NEAR(local.z, 1, 1e-6);
    Pose pose = body.getPose();
    EXPECT_NEAR(pose.rotation.w, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(pose.rotation.y, std::sqrt(0.5f), 1e-6);
    Vector3 rotated = Vector3{0, 0, 1} * pose.rotation.toMatrix();
    EXPECT_NEAR(rotated.x, 1, 1e-6);
    EXPECT_EQ(pose.position.z, 3);
    // ODE puts w first, so the 1 in second place is x: a half turn about the x axis.
    body.setPose({{0, 1, 0, 0}, {4, 5, 6}});
    EXPECT_EQ(dBodyGetQuaternion(body.body)[1], 1);
    EXPECT_EQ(dBodyGetPosition(body.body)[2], 6);
    body.destroy();
    world->destroy();
}

TEST(PhysBodyTest, ARecreatedBodyHasAFreshRegistry) {
    Base::RCRef<PhysWorld> world(new PhysWorld);
    world->create();
    struct Listener : Base::RCObject {
        int32_t heard = 0;
        void onContact(Base::RCRef<Base::Event>&) { ++heard; }
    };
    Base::RCRef<Listener> listener(new Listener);
    auto handler = Base::EventHandler::of<&Listener::onContact>(listener.get());
    PhysBody body;
    // Before create there is no registry to join, so the call returns false.
    EXPECT_FALSE(body.addListener(EventPhysCollideContact::staticClassInfo(), handler));
    body.create(world);
    EXPECT_TRUE(body.addListener(EventPhysCollideContact::staticClassInfo(), handler));
    GeomContact contact;
    body.sendContact(*world, nullptr, nullptr, contact);
    // Creating again without destroy starts an empty registry, so the second contact goes unheard
    // and the count stays at 1.
    body.create(world);
    body.sendContact(*world, nullptr, nullptr, contact);
    EXPECT_EQ(listener->heard, 1);
    body.destroy();
    world->destroy();
}

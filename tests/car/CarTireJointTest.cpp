#include "car/CarJointTestSupport.h"
#include "car/CarTireJoint.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

namespace {

constexpr float radius = 0.3f;
constexpr float mass = 10;
constexpr float gravity = 9.81f;

// A wheel-sized sphere touching the ground plane y = 0, and a tyre joint remade every step as
// the car's wheels do: rolling along z (t1), lateral along x (t2), normal up.
class CarTireJointTest : public testing::Test {
protected:
    CarTireJointTest() {
        dWorldSetGravity(world->id(), 0, -gravity, 0);
        wheel = makeBody(world, mass, {{}, {0, radius, 0}});
    }

    CarTireJoint& makeJoint(float muLong, float muLat, float muRoll) {
        CarTireJoint& tire = joint.create(world);
        tire.t1 = Vector3::unitZ;
        tire.t2 = Vector3::unitX;
        tire.n = Vector3::unitY;
        const Vector3 centre = vectorOf(dBodyGetPosition(wheel));
        tire.point = {centre.x, 0, centre.z};
        tire.depth = radius - centre.y;
        tire.muLong = muLong;
        tire.muLat = muLat;
        tire.muRoll = muRoll;
        dJointSetFeedback(&tire, &feedback);
        return tire;
    }

    // Steps with a fresh joint each step; adjust changes it before it is attached.
    void simulate(int steps, float muLong, float muLat, float muRoll,
                  const std::function<void(CarTireJoint&)>& adjust = {}) {
        for (int step = 0; step < steps; ++step) {
            CarTireJoint& tire = makeJoint(muLong, muLat, muRoll);
            if (adjust) adjust(tire);
            if (!tire.body1()) dJointAttach(&tire, wheel, ground);
            dWorldStep(world->id(), 0.01);
        }
    }

    Vector3 contactVelocity() const {
        const dReal* centre = dBodyGetPosition(wheel);
        dVector3 v;
        dBodyGetPointVel(wheel, centre[0], 0, centre[2], v);
        return vectorOf(v);
    }

    Base::RCRef<OdeWorld> world{new OdeWorld};
    dBodyID wheel;
    dBodyID ground = nullptr;
    dJointFeedback feedback;
    JointHandle<CarTireJoint> joint;
};

}  // namespace

TEST_F(CarTireJointTest, TheNormalRowCarriesTheWheel) {
    enum Ground { StaticWorld, ReversedAttach, SecondBody };
    for (Ground kind : {StaticWorld, ReversedAttach, SecondBody}) {
        SCOPED_TRACE(kind);
        setPose(wheel, {{}, {0, radius, 0}});
        dBodySetLinearVel(wheel, 0, 0, 0);
        dJointID fixed = nullptr;
        if (kind == SecondBody) {
            // A heavy slab held in place, its top at y = 0.
            ground = makeBody(world, 500, {{}, {0, -0.5f, 0}});
            fixed = dJointCreateFixed(world->id(), nullptr);
            dJointAttach(fixed, ground, nullptr);
            dJointSetFixed(fixed);
        }
        simulate(100, 0, 0, 0, [&](CarTireJoint& tire) {
            if (kind != ReversedAttach) return;
            // Attached the other way round, the normal is given from the wheel into the ground.
            tire.n = -Vector3::unitY;
            dJointAttach(&tire, nullptr, wheel);
        });
        EXPECT_NEAR(dBodyGetPosition(wheel)[1], radius, 1e-3);
        EXPECT_NEAR(dBodyGetLinearVel(wheel)[1], 0, 1e-4);
        expectNear(vectorOf(feedback.f1), {0, mass * gravity, 0}, 1e-2f);
        if (kind == SecondBody) {
            expectNear(vectorOf(feedback.f2), {0, -mass * gravity, 0}, 1e-2f);
            joint.release();
            dJointDestroy(fixed);
            dBodyDestroy(ground);
            ground = nullptr;
        }
    }
}

TEST_F(CarTireJointTest, FrictionStopsTheSlideUpToItsLimit) {
    // A solid sphere sliding without spin: friction f slows the contact point by f h (1/m +
    // r^2/I) = 3.5 f h / m, at most mu m g.
    struct Case {
        bool lateral;
        float mu;
        float slide;  // of the contact point after one step
    };
    const float weak = 2 - 3.5f * 0.1f * gravity * 0.01f;
    const Case cases[] = {
        {false, 0, 2}, {false, 0.1f, weak}, {false, 10, 0},
        {true, 0, 2},  {true, 0.1f, weak},  {true, 10, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << (t.lateral ? "lateral " : "longitudinal ") << t.mu);
        setPose(wheel, {{}, {0, radius, 0}});
        const Vector3 direction = t.lateral ? Vector3::unitX : Vector3::unitZ;
        const Vector3 v = direction * 2;
        dBodySetLinearVel(wheel, v.x, v.y, v.z);
        dBodySetAngularVel(wheel, 0, 0, 0);
        simulate(1, t.lateral ? 0 : t.mu, t.lateral ? t.mu : 0, 0);
        // The constraint's softness leaves a few millimetres per second of slide.
        EXPECT_NEAR(contactVelocity().dot(direction), t.slide, 1e-2f);
    }
}

TEST_F(CarTireJointTest, RollingResistanceSlowsTheHubAndNotTheSpin) {
    setPose(wheel, {{}, {0, radius, 0}});
    // Rolling along z: the contact point at rest.
    dBodySetLinearVel(wheel, 0, 0, 2);
    dBodySetAngularVel(wheel, 2 / radius, 0, 0);
    simulate(1, 0, 0, 0.5f);
    const dReal normalForce = feedback.f1[1];
    EXPECT_NEAR(normalForce, mass * gravity, 1);
    EXPECT_NEAR(dBodyGetLinearVel(wheel)[2], 2 - 0.5f * normalForce * 0.01f / mass, 1e-6);
    EXPECT_NEAR(dBodyGetAngularVel(wheel)[0], 2 / radius, 1e-4);
}

TEST_F(CarTireJointTest, TheTrailTurnsTheWheelAgainstItsSlide) {
    // Sliding sideways (+x), the lateral force pushes back along -x at the trail's distance
    // along t1 (z) from the contact point: a torque about the normal of trail x force.
    for (float trail : {0.05f, -0.05f, 0.0f}) {
        SCOPED_TRACE(trail);
        setPose(wheel, {{}, {0, radius, 0}});
        dBodySetLinearVel(wheel, 1, 0, 0);
        dBodySetAngularVel(wheel, 0, 0, 0);
        simulate(1, 0, 10, 0, [&](CarTireJoint& tire) { tire.trail = trail; });
        EXPECT_LT(feedback.f1[0], -1);
        EXPECT_NEAR(feedback.t1[1], trail * feedback.f1[0], 1e-4);
    }
}

TEST_F(CarTireJointTest, TheNormalRowPushesOutOnlyPastTheSurfaceLayer) {
    dWorldSetContactSurfaceLayer(world->id(), 0.01);
    struct Case {
        float depth;
        dReal maxCorrection;
        float bounce, bounceVelocity, approach;
        dReal c;
    };
    const Case cases[] = {
        {0.005f, dInfinity, 0, 0, 0, 0},
        {0.02f, dInfinity, 0, 0, 0, 0.2},  // fps 100 x erp 0.2 x 1 cm
        {0.02f, 0.1f, 0, 0, 0, 0.1},
        {0.02f, dInfinity, 0.5f, 0.1f, 2, 1},  // bounces back at half its approach
        {0.02f, dInfinity, 0.5f, 0.1f, 0.05f, 0.2},  // too slow to bounce
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.depth << " " << t.approach);
        dWorldSetContactMaxCorrectingVel(world->id(), t.maxCorrection);
        dBodySetLinearVel(wheel, 0, -t.approach, 0);
        CarTireJoint& tire = makeJoint(0, 0, 0);
        tire.depth = t.depth;
        tire.bounce = t.bounce;
        tire.bounceVelocity = t.bounceVelocity;
        dJointAttach(&tire, wheel, nullptr);
        const JointRowsBuffer rows(tire, 1e-5, 100, 0.2);
        ASSERT_EQ(rows.m, 1);
        EXPECT_NEAR(rows.c(0), t.c, 1e-6);
        EXPECT_EQ(rows.lo(0), 0);
        EXPECT_EQ(rows.hi(0), FLT_MAX);
    }
}

TEST_F(CarTireJointTest, FrictionRowsArePackedAfterTheNormalRow) {
    struct Case {
        float muLong, muLat, muRoll;
        int rows;
    };
    const Case cases[] = {
        {0, 0, 0, 1}, {0.8f, 0, 0, 2}, {0, 0.7f, 0, 2}, {0, 0, 0.015f, 2}, {0.8f, 0.7f, 0.015f, 4},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.muLong << " " << t.muLat << " " << t.muRoll);
        CarTireJoint& tire = makeJoint(t.muLong, t.muLat, t.muRoll);
        tire.trail = 0.1f;
        dJointAttach(&tire, wheel, nullptr);
        const JointRowsBuffer rows(tire, 1e-5, 100, 0.2);
        ASSERT_EQ(rows.m, t.rows);
        const Vector3 lever{0, -radius, 0};
        expectNear(rows.linear1(0), Vector3::unitY, 0);
        int row = 1;
        auto expectFriction = [&](float mu, const Vector3& direction, const Vector3& angular) {
            if (mu == 0) return;
            expectNear(rows.linear1(row), direction, 0);
            expectNear(rows.angular1(row), angular, 1e-6f);
            EXPECT_FLOAT_EQ(float(rows.hi(row)), mu);
            EXPECT_FLOAT_EQ(float(rows.lo(row)), -mu);
            EXPECT_EQ(rows.findex[size_t(row)], 0);
            ++row;
        };
        expectFriction(t.muLong, Vector3::unitZ, lever.cross(Vector3::unitZ));
        // The lateral force acts at the trail along t1.
        const Vector3 trailed = lever + Vector3{0, 0, 0.1f};
        expectFriction(t.muLat, Vector3::unitX, trailed.cross(Vector3::unitX));
        expectFriction(t.muRoll, Vector3::unitZ, Vector3::zero);
    }
}

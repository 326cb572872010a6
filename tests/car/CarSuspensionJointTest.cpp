/*
 * Checks on two bare bodies what the suspension joint measures and which constraint rows it asks
 * of ODE. Tests that depend on geometry call layOut while the wheel stands unturned at its anchor
 * and pose it afterwards, so readings count from that start. Several tests set poses and
 * velocities by hand and read the joint back without a world step; the hanging wheel is simulated
 * until it settles. Expected values are written in chassis coordinates and turned into the world,
 * so mixing up the two frames shows.
 */
#include "car/CarJointTestSupport.h"
#include "car/CarSteeringJoint.h"
#include "car/CarSuspensionJoint.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

const float halfSqrt2 = std::sqrt(0.5f);
// The chassis turned a quarter about y, away from the origin.
const Pose chassisPose{{halfSqrt2, 0, halfSqrt2, 0}, {10, 2, -5}};
const Vector3 anchor{0.7f, -0.2f, 1.3f};
// The tangent of 0.0698132 rad, which is 4 degrees, is about 0.07, so the top of the axis leans
// towards -z.
const Vector3 casterAxis = Vector3{0, 1, -std::tan(0.0698132f)}.normalized();
// Not of unit length: travel t shifts the wheel by this vector times t, so y changes by exactly t.
// The squared length is 0.01 + 1 + 0.04 = 1.05, and projections on the direction have to divide by
// it.
const Vector3 travelDirection{0.1f, 1, 0.2f};

// A chassis direction in the world.
Vector3 turned(const Vector3& v) {
    // Vectors are rows, so the matrix stands on the right. The chassis position is not added; a
    // point needs that done separately.
    return v * chassisPose.rotation.toMatrix();
}

// A wheel hung at an anchor of a turned chassis, both at rest.
class CarSuspensionJointTest : public testing::Test {
protected:
    CarSuspensionJointTest() {
        chassis = makeBody(world, 200, chassisPose);
        wheel = makeBody(world, 10, Pose::compose(chassisPose, {{}, anchor}));
        // The chassis is the first body and the wheel the second, which decides what f1, f2,
        // linear1 and linear2 mean in the tests below.
        joint.create(world).attach(chassis, wheel);
    }

    // Lays the joint out with the wheel at the anchor, unturned.
    void layOut(const Vector3& steeringAxis) {
        joint->setAnchor(anchor);
        joint->setAxis1(steeringAxis);
        joint->setAxis2(Vector3::unitX);
        joint->setTravelAxis(travelDirection);
    }

    // Both parts' rows.
    int rows() {
        dxJoint::Info1 fixed, motors;
        joint->getInfo1(&fixed);
        joint->motorJoint()->getInfo1(&motors);
        // nub counts the rows without force limits. The joint's own four have none, while each row
        // of the motor part is limited, so its nub stays 0 however many rows it has.
        EXPECT_EQ(fixed.nub, 4);
        EXPECT_EQ(motors.nub, 0);
        return fixed.m + motors.m;
    }

    // Members are destroyed in reverse order, so the joint handle goes before the world it was
    // created in.
    Base::RCRef<OdeWorld> world{new OdeWorld};
    dBodyID chassis, wheel;
    JointHandle<CarSuspensionJoint> joint;
};

}  // namespace

TEST_F(CarSuspensionJointTest, TravelAndItsRateFollowTheWheelAlongTheTravelDirection) {
    layOut(Vector3::unitY);
    Vector3 p, q;
    // p and q are perpendicular to the travel direction, so shifts along them must not count as
    // travel. In the second case the projection gives 0.03 x 1.05 / 1.05 = 0.03.
    planeSpace(travelDirection.normalized(), p, q);
    struct Case {
        const char* what;
        Vector3 shift;           // of the wheel from the anchor, chassis coordinates
        Vector3 wheelVelocity;   // chassis coordinates
        Vector3 chassisSpin;     // world; the chassis at rest otherwise
        float travel, rate;
    };
    const Case cases[] = {
        {"at the anchor", {}, {}, {}, 0, 0},
        {"along and across", travelDirection * 0.03f + p * 0.02f - q * 0.01f, {}, {}, 0.03f, 0},
        {"rebound", travelDirection * -0.05f, {}, {}, -0.05f, 0},
        {"compressing", {}, travelDirection * 0.5f + q, {}, 0, 0.5f},
        {"carried round by the chassis", {}, {}, {0, 2, 0}, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const Vector3 hub = chassisPose.position + turned(anchor + t.shift);
        dBodySetPosition(wheel, hub.x, hub.y, hub.z);
        dBodySetAngularVel(chassis, t.chassisSpin.x, t.chassisSpin.y, t.chassisSpin.z);
        // The velocity of a hub rigidly fixed to the turning chassis. With it added, the last case
        // must read a rate of 0 although the wheel moves in the world.
        const Vector3 carried = t.chassisSpin.cross(hub - chassisPose.position);
        const Vector3 velocity = turned(t.wheelVelocity) + carried;
        dBodySetLinearVel(wheel, velocity.x, velocity.y, velocity.z);
        EXPECT_NEAR(joint->getTravel(), t.travel, 1e-6f);
        EXPECT_NEAR(joint->getTravelRate(), t.rate, 1e-5f);
        expectNear(joint->getAnchor2() - joint->getAnchor1(), turned(t.shift), 1e-5f);
    }
    // The axis comes back turned into the world but with its length kept, not normalized.
    expectNear(joint->getTravelAxis(), turned(travelDirection), 1e-6f);
}

TEST_F(CarSuspensionJointTest, SteerAngleAndSpinRateFollowTheWheelsTurns) {
    struct Case {
        Vector3 steeringAxis;
        float steer, spin;            // rad, turned about the steering axis after the spin
        float steerRate, spinRate;    // rad/s
    };
    const Case cases[] = {
        {Vector3::unitY, 0, 0, 0, 0},
        {Vector3::unitY, 0.3f, 0, 0, 5},  // a turn to the right
        {Vector3::unitY, -0.5f, 1.0f, 2, -7},
        {casterAxis, 0.4f, 2.5f, -1, 12},
        {casterAxis, 3.0f, -1.0f, 0, 1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.steer << " " << t.spin);
        // The case before left the wheel turned, and layOut needs it unturned at the anchor, so it
        // is put back first.
        setPose(wheel, Pose::compose(chassisPose, {{}, anchor}));
        dBodySetAngularVel(wheel, 0, 0, 0);
        layOut(t.steeringAxis);
        const Quaternion steer = Quaternion::fromAxisAngle(t.steeringAxis, t.steer);
        const Quaternion spin = Quaternion::fromAxisAngle(Vector3::unitX, t.spin);
        setPose(wheel, Pose::compose(chassisPose, {steer * spin, anchor}));
        // The chassis turns too; the spin is relative to it.
        const Vector3 chassisSpin{0.3f, -1, 0.5f};
        // The axle follows the steering but not the spin. It is perpendicular to both steering
        // axes used here, so the steer rate has no part along it: -1 rad/s of steering with 12 of
        // spin must still read 12.
        const Vector3 axle = turned(Vector3::unitX * steer.toMatrix());
        const Vector3 w = chassisSpin + turned(t.steeringAxis) * t.steerRate + axle * t.spinRate;
        dBodySetAngularVel(chassis, chassisSpin.x, chassisSpin.y, chassisSpin.z);
        dBodySetAngularVel(wheel, w.x, w.y, w.z);
        EXPECT_NEAR(joint->getSteerAngle(), t.steer, 1e-5f);
        EXPECT_NEAR(joint->getSpinRate(), t.spinRate, 1e-4f);
        EXPECT_NEAR(joint->getTravel(), 0, 1e-6f);
    }
}

TEST_F(CarSuspensionJointTest, RowsComeWithTheBrakeTheStopsReachedAndTheSteeringMotor) {
    layOut(Vector3::unitY);
    constexpr float pi = 3.14159265f;
    struct Case {
        const char* what;
        float brakeTorque;
        float steerLow, steerHigh, steerTorque;
        float travelLow, travelHigh;
        float steer, travel;
        int rows;
    };
    // Four rows are present in each case, and the brake, the steering and the travel stop add at
    // most one apiece. Equal steering limits count as reached even at angle 0. In the last case
    // the steering has both a motor and a reached stop, which share a row: 4 + 1 + 1 + 1 = 7.
    const Case cases[] = {
        {"free", 0, -FLT_MAX, FLT_MAX, 0, -FLT_MAX, FLT_MAX, 0.5f, 0.2f, 4},
        {"braked", 100, -FLT_MAX, FLT_MAX, 0, -FLT_MAX, FLT_MAX, 0, 0, 5},
        {"rear, straight", 0, 0, 0, 0, -0.1f, 0.1f, 0, 0, 5},
        {"rear, turned", 0, 0, 0, 0, -0.1f, 0.1f, 0.01f, 0, 5},
        {"front left, within its lock", 0, -0.6f, pi, 0, -0.1f, 0.1f, 0.3f, 0.05f, 4},
        {"front left, past its lock", 0, -0.6f, pi, 0, -0.1f, 0.1f, -0.7f, 0, 5},
        {"limits wider than a turn", 0, -4, 4, 0, -FLT_MAX, FLT_MAX, 3, 0, 4},
        {"steering motor", 0, -0.6f, pi, 1000, -0.1f, 0.1f, 0, 0, 5},
        {"bump stop", 0, -FLT_MAX, FLT_MAX, 0, -0.1f, 0.1f, 0, 0.12f, 5},
        {"rebound stop", 0, -FLT_MAX, FLT_MAX, 0, -0.1f, 0.1f, 0, -0.11f, 5},
        {"all at once", 100, 0, 0, 1000, -0.1f, 0.1f, 0.2f, 0.12f, 7},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        joint->brake.maxTorque = t.brakeTorque;
        joint->steering.stop.low = t.steerLow;
        joint->steering.stop.high = t.steerHigh;
        joint->steering.maxTorque = t.steerTorque;
        joint->travelStop.low = t.travelLow;
        joint->travelStop.high = t.travelHigh;
        const Quaternion steer = Quaternion::fromAxisAngle(Vector3::unitY, t.steer);
        setPose(wheel, Pose::compose(chassisPose, {steer, anchor + travelDirection * t.travel}));
        EXPECT_EQ(rows(), t.rows);
    }
    // Seven rows would stop the world step: they are two joints of at most six.
    dWorldStep(world->id(), 0.01);
    // State 2 is the high side: the last case left the travel at 0.12, above 0.1, and the steering
    // at 0.2, above 0.
    EXPECT_EQ(joint->travelStop.state, 2);
    EXPECT_EQ(joint->steering.stop.state, 2);
}

TEST_F(CarSuspensionJointTest, StopRowsHoldFromTheSideReachedAndBounce) {
    layOut(Vector3::unitY);
    joint->travelStop.low = -0.1f;
    joint->travelStop.high = 0.1f;
    joint->travelStop.erpLow = 0.3f;
    joint->travelStop.erpHigh = 0.2f;
    joint->travelStop.cfmLow = 1e-4f;
    joint->travelStop.cfmHigh = 1e-3f;
    // lo and hi bound the row's force, so a stop pushes one way only, and c is the speed it aims
    // for. Bounce times approach speed replaces the correction when larger: 2 x 0.4 = 0.8 beats
    // 0.3 x 100 x 0.01 = 0.3 at the rebound stop.
    struct Case {
        float travel, rate, bounceLow, bounceHigh;
        dReal lo, hi, c, cfm;
    };
    const Case cases[] = {
        // Past the bump stop by 2 cm: pushed back at erp x fps x 0.02 m.
        {0.12f, 0, 0, 0, -FLT_MAX, 0, -0.4, 1e-3f},
        {0.12f, 1, 0, 0.1f, -FLT_MAX, 0, -0.4, 1e-3f},  // a weak bounce adds nothing
        {0.12f, 1, 0, 0.5f, -FLT_MAX, 0, -0.5, 1e-3f},  // a strong one sends it back faster
        {0.12f, -1, 0, 0.5f, -FLT_MAX, 0, -0.4, 1e-3f},  // already leaving: no bounce
        {-0.11f, 0, 0, 0, 0, FLT_MAX, 0.3, 1e-4f},
        {-0.11f, -2, 0.4f, 0, 0, FLT_MAX, 0.8, 1e-4f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.travel << " " << t.rate);
        joint->travelStop.bounceLow = t.bounceLow;
        joint->travelStop.bounceHigh = t.bounceHigh;
        setPose(wheel, Pose::compose(chassisPose, {{}, anchor + travelDirection * t.travel}));
        const Vector3 velocity = turned(travelDirection * t.rate);
        dBodySetLinearVel(wheel, velocity.x, velocity.y, velocity.z);
        // The 100 is the fps in the expected speeds. Brake and steering are left alone, so the
        // stop's row is the only one and has index 0.
        const JointRowsBuffer rows(*joint->motorJoint(), 1e-5, 100, 0.2);
        ASSERT_EQ(rows.m, 1);
        // Dividing by the squared length makes the row measure travel rate instead of speed: a
        // velocity of the direction times 1 gives 1.
        const Vector3 u = turned(travelDirection / travelDirection.dot(travelDirection));
        expectNear(rows.linear1(0), -u, 1e-6f);
        expectNear(rows.linear2(0), u, 1e-6f);
        EXPECT_EQ(rows.lo(0), t.lo);
        EXPECT_EQ(rows.hi(0), t.hi);
        EXPECT_NEAR(rows.c(0), t.c, 1e-5);
        EXPECT_FLOAT_EQ(float(rows.cfm(0)), float(t.cfm));
    }
}

TEST_F(CarSuspensionJointTest, AHungWheelPullsOnTheChassisWithItsWeight) {
    // The chassis held by a stock joint, the wheel on a spring below it.
    dWorldSetGravity(world->id(), 0, -9.81, 0);
    dJointID fixed = dJointCreateFixed(world->id(), nullptr);
    dJointAttach(fixed, chassis, nullptr);
    dJointSetFixed(fixed);
    layOut(casterAxis);
    joint->preload = 0.05f;
    joint->setSpringDamper(20000, 800, 0.01f);
    // ODE writes into these structs during each step, so they must live until the last one.
    dJointFeedback wheelFeedback, chassisFeedback;
    dJointSetFeedback(joint.get(), &wheelFeedback);
    dJointSetFeedback(fixed, &chassisFeedback);
    for (int step = 0; step < 200; ++step) dWorldStep(world->id(), 0.01);

    expectNear(vectorOf(wheelFeedback.f2), {0, 10 * 9.81f, 0}, 1e-2f);
    expectNear(vectorOf(wheelFeedback.f1), {0, -10 * 9.81f, 0}, 1e-2f);
    expectNear(vectorOf(chassisFeedback.f1), {0, 210 * 9.81f, 0}, 1e-2f);
    // The spring stretched past its preload by the wheel's weight.
    EXPECT_NEAR(joint->getTravel(), -0.05f - 10 * 9.81f / 20000, 1e-4f);
    dJointDestroy(fixed);
}

TEST_F(CarSuspensionJointTest, TheSteeringJointTakesOneRowWhenBothWheelsHaveJoints) {
    JointHandle<CarSteeringJoint> steering;
    steering.create(world);
    dxJoint::Info1 info;
    steering->getInfo1(&info);
    EXPECT_EQ(info.m, 0);
    // The same joint serves as both ends, which is enough to count rows.
    steering->jointA = steering->jointB = joint.get();
    steering->getInfo1(&info);
    EXPECT_EQ(info.m, 1);
    EXPECT_EQ(info.nub, 1);
}

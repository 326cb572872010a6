/*
 * Tests the suspension of a whole sample car, from its parameters to wheel angles, travel and
 * forces. hatch builds the car in a world without ground, pinWheels can give it something to stand
 * on, and drive alternates world steps with model steps. The model's step passes the controls to
 * the joints and adds the anti-roll forces, which act in the following world step; tests that
 * study one such effect call the two steps themselves. A test that builds several cars in one
 * world removes the pins and bodies of the last before the next.
 */
#include "car/CarJointTestSupport.h"
#include "car/CarModel.h"
#include "car/CarTestSupport.h"
#include "car/ICarControls.h"
#include "physics/PhysWorldTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using Base::floatValue;

namespace {

constexpr float degrees = 0.0174533f;
constexpr float pi = std::numbers::pi_v<float>;

// Feeds the model fixed inputs: a test sets steer, brake and handBrake directly, and they hold
// until changed. Throttle stays 0 and no gear change is requested, so the drive adds no input of
// its own.
struct ScriptedControls : ICarControls {
    float getSteer() const override { return steer; }
    float getThrottle() const override { return 0; }
    float getBrake() const override { return brake; }
    float getHandBrake() const override { return handBrake; }
    bool setReverse(bool reversed) override { return reversed; }
    bool isReverse() const override { return false; }
    bool takeShiftUp() override { return false; }
    bool takeShiftDown() override { return false; }

    float steer = 0, brake = 0, handBrake = 0;
};

// Travel directions square to the ground: over wheels pinned in place, leaning ones would
// lock the chassis between them.
std::vector<ParamTreeEntry> upright() {
    // With both parameters at 0 on both axles, each travel direction becomes {0, 1, 0}.
    std::vector<ParamTreeEntry> trees;
    for (const char* axle : {"SuspFront", "SuspRear"})
        for (const char* name : {"AntiRoll", "AntiPitch"})
            trees.push_back(treeNaming(std::string("Chassis/") + axle + "/" + name,
                                       {floatValue(0)}));
    return trees;
}

// The sample hatch, created in a world that has no ground: tests pin what they need.
class CarSuspensionTest : public PhysWorldTest {
protected:
    ~CarSuspensionTest() override {
        // The pins are the test's own joints, so destroying the car's bodies does not account for
        // them; both have to go. A test that has already reset the model skips the second part.
        for (dJointID pin : pins) dJointDestroy(pin);
        if (model) model->chassis.destroyBodies();
    }

    CarModel& hatch(const std::vector<ParamTreeEntry>& overrides = {}) {
        model = sampleCarModel(sampleCar("hatch"));
        // Overrides must be in place before createInWorld, which lays out the wheels and joints
        // from the parameters.
        for (const ParamTreeEntry& tree : overrides) applyTree(*model, tree);
        model->createInWorld(world);
        return *model;
    }

    // The order is front left, front right, rear left, rear right; tests index into it.
    std::array<CarWheel*, 4> wheels() { return model->chassis.wheels(); }

    // Holds each wheel's centre where it is, free to turn: a car on four ball joints.
    void pinWheels() {
        for (CarWheel* wheel : wheels()) {
            dJointID pin = dJointCreateBall(world->world(), nullptr);
            // A null second body ties the wheel to the static world. Attaching comes before
            // setting the anchor, because ODE stores the anchor relative to the attached bodies.
            dJointAttach(pin, wheel->body.body, nullptr);
            const dReal* centre = dBodyGetPosition(wheel->body.body);
            dJointSetBallAnchor(pin, centre[0], centre[1], centre[2]);
            pins.push_back(pin);
        }
    }

    // Whole physics steps, each followed by the model's step as the car entity makes it;
    // beforeStep adds forces for the next world step.
    void drive(float seconds, const std::function<void()>& beforeStep = {}) {
        // Adding 0.5 rounds to the nearest whole number of steps, so a quotient just under a whole
        // number does not lose one: 2 s in steps of 0.01 s makes 200.
        for (int32_t i = int32_t(seconds / world->step() + 0.5f); i > 0; --i) {
            if (beforeStep) beforeStep();
            // Advancing by exactly one step keeps world and model in turn. Controls handed over by
            // the model's step therefore first act in the next round.
            world->advance(world->step());
            model->step(controls, float(world->simTime()), world->step());
        }
    }

    // Moves a wheel along its travel direction from its anchor, the chassis standing at the
    // origin unturned.
    static void setTravel(CarWheel& wheel, float travel) {
        const Vector3 hub = wheel.hubAnchor + wheel.joint->travelDirection * travel;
        dBodySetPosition(wheel.body.body, hub.x, hub.y, hub.z);
    }

    Base::RCRef<CarModel> model;
    ScriptedControls controls;
    // Pins still to be destroyed. A test that destroys them itself must also clear the list, or
    // the destructor would destroy them again.
    std::vector<dJointID> pins;
};

}  // namespace

TEST_F(CarSuspensionTest, AxlesLayTheirWheelsOutFromTheirParameters) {
    struct Case {
        const char* what;
        std::vector<ParamTreeEntry> overrides;
        float caster, antiRoll, frontPitch, rearPitch;
    };
    const Case cases[] = {
        {"sample", {}, 4, 0.05f, 0.1f, 0.15f},
        {"no caster, upright", upright(), 0, 0, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        std::vector<ParamTreeEntry> overrides = t.overrides;
        // Appended after the other overrides, so the caster is set in both cases, the sample's 4
        // degrees included.
        overrides.push_back(
            treeNaming("Chassis/SuspFront/CasterAngle", {floatValue(t.caster)}));
        CarModel& car = hatch(overrides);
        CarSuspFront& front = car.chassis.suspFront;
        CarSuspRear& rear = car.chassis.suspRear;
        const Vector3 steeringAxis =
            Vector3{0, 1, -std::tan(t.caster * degrees)}.normalized();
        // The inner wheel turns further than the input by the Ackerman factor, so its lock is
        // widened by the same factor.
        const float lock = front.lockAngle * degrees * front.ackerman;
        struct Wheel {
            CarWheel& wheel;
            const CarSuspension& axle;
            Vector3 anchor, steeringAxis, travel;
            float steerLow, steerHigh;
        };
        const float frontHeight = front.biasHeight + front.hubHeight;
        const float rearHeight = rear.biasHeight + rear.hubHeight;
        // Travel directions have y = 1, so travel equals the change in height; x leans outwards on
        // each side and z forwards at the front, backwards at the rear. Each front wheel has its
        // lock on the side where it is the inner one, negative for the left, and is open to half a
        // turn on the other. The rear wheels have both limits at 0, which holds them straight.
        const Wheel expected[] = {
            {front.wheelLeft, front, {-front.track / 2, frontHeight, front.axleDistance},
             steeringAxis, {-t.antiRoll, 1, t.frontPitch}, -lock, pi},
            {front.wheelRight, front, {front.track / 2, frontHeight, front.axleDistance},
             steeringAxis, {t.antiRoll, 1, t.frontPitch}, -pi, lock},
            {rear.wheelLeft, rear, {-rear.track / 2, rearHeight, -rear.axleDistance},
             Vector3::unitY, {-t.antiRoll, 1, -t.rearPitch}, 0, 0},
            {rear.wheelRight, rear, {rear.track / 2, rearHeight, -rear.axleDistance},
             Vector3::unitY, {t.antiRoll, 1, -t.rearPitch}, 0, 0},
        };
        for (const Wheel& w : expected) {
            const CarSuspensionJoint& joint = *w.wheel.joint;
            expectNear(w.wheel.body.getPose().position, w.anchor, 1e-6f);
            // A tolerance of 0 demands the very same numbers; the body's pose and the normalized
            // axis are allowed rounding.
            expectNear(w.wheel.hubAnchor, w.anchor, 0);
            expectNear(joint.anchor1, w.anchor, 0);
            expectNear(joint.axis1, w.steeringAxis, 1e-6f);
            expectNear(joint.axis2, Vector3::unitX, 0);
            expectNear(joint.travelDirection, w.travel, 0);
            // This product of 1 makes a shift of the direction times t read back as t, though the
            // direction is longer than a unit vector.
            EXPECT_FLOAT_EQ(joint.scaledDirection.dot(w.travel), 1);
            EXPECT_EQ(joint.preload, w.axle.staticDeflection);
            EXPECT_EQ(joint.travelStop.low, -w.axle.reboundStopLimit);
            EXPECT_EQ(joint.travelStop.high, w.axle.bumpStopLimit);
            EXPECT_EQ(joint.travelStop.bounceLow, w.axle.reboundStopBounce);
            EXPECT_EQ(joint.travelStop.bounceHigh, w.axle.bumpStopBounce);
            EXPECT_FLOAT_EQ(joint.steering.stop.low, w.steerLow);
            EXPECT_FLOAT_EQ(joint.steering.stop.high, w.steerHigh);
            const float stiffness = 0.01f * w.axle.suspSpring;
            // ODE's form of an implicit spring and damper, 1 / (step x stiffness + damping), for a
            // step of 0.01 s. A stiffness of 20000 with damping 800 would give 1 / (200 + 800) =
            // 0.001.
            EXPECT_FLOAT_EQ(joint.suspensionCfm, 1 / (stiffness + w.axle.suspBumpDamping));
            EXPECT_EQ(w.wheel.getTravel(), 0);
            EXPECT_EQ(joint.getSteerAngle(), 0);
        }
        // The next case builds its car in the same world, and the destructor looks after the last
        // model only.
        car.chassis.destroyBodies();
    }
}

TEST_F(CarSuspensionTest, WheelsTakeTheirSizeAndMassFromRimAndTyre) {
    CarModel& car = hatch();
    for (CarWheel* wheel : wheels()) {
        EXPECT_EQ(wheel->radius, wheel->computeRadius());
        EXPECT_FLOAT_EQ(wheel->width, 0.185f);
        EXPECT_EQ(wheel->inertia, wheel->rim.inertia + wheel->tire.inertia);
        dMass mass;
        dBodyGetMass(wheel->body.body, &mass);
        EXPECT_FLOAT_EQ(float(mass.mass), 15);
        // ODE stores the 3 x 3 inertia in rows of four, so the diagonal lies at indices 0, 5 and
        // 10. All three moments are equal, which makes the wheel's inertia the same about any
        // axis.
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(float(mass.I[i * 4 + i]), wheel->inertia);
    }
    EXPECT_GT(car.chassis.suspFront.wheelLeft.radius, 0.3f);
}

TEST_F(CarSuspensionTest, ACarOnItsPreloadedSpringsRestsAtZeroTravel) {
    readParameter("env", {0, -9.81f, 0});
    // Upright travel directions let the chassis rise and sink freely over the pinned wheels.
    hatch(upright());
    pinWheels();
    drive(2);
    for (CarWheel* wheel : wheels()) EXPECT_LT(std::fabs(wheel->getTravel()), 1e-3f);
}

TEST_F(CarSuspensionTest, AnOverloadedCarRestsOnItsStops) {
    readParameter("env", {0, -9.81f, 0});
    CarModel& car = hatch(upright());
    pinWheels();
    const float weight = car.chassis.mass * 9.81f;
    // Pressed down by twice its weight the springs would compress 24 cm, lifted by three
    // times its weight they would stretch past their preload by 16 cm; the stops end at 10 cm.
    for (float force : {-2 * weight, 3 * weight}) {
        SCOPED_TRACE(force);
        // ODE clears forces after each step, so the load is added anew before each one. The
        // figures above come to 8 cm per weight: pressed down, the springs would carry three
        // weights, 3 x 8 = 24, and lifted, they would hold back two, 2 x 8 = 16. The second load
        // starts from the bump stop, and 2 s suffice to cross to the other.
        drive(2, [&] { dBodyAddForce(car.chassis.body.body, 0, force, 0); });
        for (CarWheel* wheel : wheels()) {
            const CarSuspension& axle = static_cast<const CarSuspension&>(*wheel->owner());
            // Positive travel is compression, so a downward force ends at the bump stop and an
            // upward one at the negated rebound limit.
            const float stop = force < 0 ? axle.bumpStopLimit : -axle.reboundStopLimit;
            // A stop gives a few millimetres under kilonewtons, as every constraint does.
            EXPECT_NEAR(wheel->getTravel(), stop, 5e-3f);
        }
    }
}

TEST_F(CarSuspensionTest, SteeringTurnsTheOuterWheelToTheInputAndTheInnerByAckerman) {
    readParameter("env", {0, -9.81f, 0});
    struct Case {
        float steer, ackerman;
    };
    for (const Case& t : {Case{1, 1.15f}, Case{-1, 1.15f}, Case{1, 1}, Case{0.5f, 1.3f},
                          Case{0, 1.15f}}) {
        SCOPED_TRACE(testing::Message() << t.steer << " " << t.ackerman);
        CarModel& car =
            hatch({treeNaming("Chassis/SuspFront/Ackerman", {floatValue(t.ackerman)})});
        // The pins hold the wheel centres but leave them free to turn, so the steering meets no
        // resistance from a ground.
        pinWheels();
        controls.steer = t.steer;
        drive(1);
        const CarSuspFront& front = car.chassis.suspFront;
        // A positive steer is to the right. With steer 1 and Ackerman 1.15 the left wheel goes to
        // the full lock angle and the right one to 1.15 times that.
        const float outer = t.steer * front.lockAngle * degrees;
        // Turning right, the left wheel is the outer one.
        const bool turningRight = t.steer >= 0;
        const CarWheel& outerWheel = turningRight ? front.wheelLeft : front.wheelRight;
        const CarWheel& innerWheel = turningRight ? front.wheelRight : front.wheelLeft;
        EXPECT_NEAR(outerWheel.joint->getSteerAngle(), outer, 1e-3f);
        EXPECT_NEAR(innerWheel.joint->getSteerAngle(), outer * t.ackerman, 1e-3f);
        // One motor drives, the outer wheel's in a turn; it holds with its full torque even
        // straight ahead, with nothing left to turn.
        const CarSuspensionJoint& left = *front.wheelLeft.joint;
        const CarSuspensionJoint& right = *front.wheelRight.joint;
        // If neither motor were on, this would pick the right wheel, and the torque check below
        // would fail.
        const CarSuspensionJoint& driven = left.steering.maxTorque > 0 ? left : right;
        const CarSuspensionJoint& follower = &driven == &left ? right : left;
        EXPECT_EQ(driven.steering.maxTorque, front.steerTorque);
        EXPECT_EQ(follower.steering.maxTorque, 0);
        // Straight ahead there is no outer wheel, so either motor may be the one that drives.
        if (t.steer != 0) {
            EXPECT_EQ(&driven, outerWheel.joint.get());
        }
        // After a second the wheels have reached their angle, so the motor's target speed has died
        // away.
        EXPECT_NEAR(driven.steering.velocity, 0, 1e-3f);
        for (const CarWheel* wheel : {&car.chassis.suspRear.wheelLeft,
                                      &car.chassis.suspRear.wheelRight})
            EXPECT_NEAR(wheel->joint->getSteerAngle(), 0, 1e-3f);
        // Pins go before the bodies they hold, and the list is emptied so that the next case and
        // the destructor start afresh.
        for (dJointID pin : pins) dJointDestroy(pin);
        pins.clear();
        car.chassis.destroyBodies();
    }
}

TEST_F(CarSuspensionTest, BrakesSlowAFreeWheelByTheirTorque) {
    CarModel& car = hatch();
    CarChassis& chassis = car.chassis;
    // A chassis that no force moves: the wheel's spin is all its own.
    dBodySetKinematic(chassis.body.body);
    struct Case {
        const char* what;
        int wheel;  // front left, front right, rear left, rear right
        float brake, handBrake, spin;
    };
    const Case cases[] = {
        {"front brake", 0, 1, 0, 100},  {"half the front brake", 1, 0.5f, 0, -100},
        {"rear brake", 2, 1, 0, 100},   {"hand brake alone", 3, 0, 1, 100},
        {"both at the back", 2, 0.5f, 1, -100}, {"no hand brake at the front", 0, 0, 1, 100},
        {"brought to a stop", 0, 1, 0, 2},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        CarWheel& wheel = *wheels()[size_t(t.wheel)];
        controls.brake = t.brake;
        controls.handBrake = t.handBrake;
        // The model's step only sets the brake torques; the world step below applies them. The
        // spin is set in between, so exactly one step of braking acts on it.
        model->step(controls, 0, 0.01f);
        dBodySetAngularVel(wheel.body.body, t.spin, 0, 0);
        const CarSuspension& axle = static_cast<const CarSuspension&>(*wheel.owner());
        float torque = t.brake * axle.brakeShare * axle.brakeTorque * axle.brakeFactor;
        if (&axle == &chassis.suspRear) torque += t.handBrake * chassis.suspRear.handBrakeTorque;
        world->advance(world->step());
        const float slowed = torque * 0.01f / wheel.inertia;
        // The loss is taken off against the direction of spin, and a wheel slower than one step's
        // loss stops at 0 instead of turning backwards, as the case that starts at 2 rad/s checks.
        const float expected = std::fabs(t.spin) > slowed ? t.spin - std::copysign(slowed, t.spin)
                                                          : 0;
        EXPECT_NEAR(wheel.joint->getSpinRate(), expected, 2e-3f);
        // Stops the wheel so that the next case begins with it at rest.
        dBodySetAngularVel(wheel.body.body, 0, 0, 0);
    }
}

TEST_F(CarSuspensionTest, TheAntiRollBarPushesTheWheelsApartAndAddsNoForceOfItsOwn) {
    CarModel& car = hatch();
    CarChassis& chassis = car.chassis;
    std::vector<dBodyID> bodies{chassis.body.body};
    for (CarWheel* wheel : wheels()) bodies.push_back(wheel->body.body);
    struct Case {
        float left, right;
    };
    for (const Case& t : {Case{0.02f, -0.01f}, Case{-0.03f, 0.01f}, Case{0.02f, 0.02f}}) {
        SCOPED_TRACE(testing::Message() << t.left << " " << t.right);
        setTravel(chassis.suspFront.wheelLeft, t.left);
        setTravel(chassis.suspFront.wheelRight, t.right);
        for (dBodyID body : bodies) {
            // No world step runs here to clear the accumulators, so forces from the case before
            // would add up with the new ones.
            dBodySetForce(body, 0, 0, 0);
            dBodySetTorque(body, 0, 0, 0);
        }
        model->step(controls, 0, 0.01f);

        const CarSuspension& front = chassis.suspFront;
        // Travels of 0.02 and -0.01 twist the bar by 0.03. The more compressed left wheel is
        // pushed down, hence the minus below; equal travels of 0.02 give no force.
        const float bar = (t.left - t.right) * front.swayBarSpring;
        const Vector3 leftAxis{-front.antiRoll, 1, front.antiPitch};
        expectNear(vectorOf(dBodyGetForce(front.wheelLeft.body.body)), leftAxis * -bar, 1e-3f);
        Vector3 force, torque;
        for (dBodyID body : bodies) {
            const Vector3 f = vectorOf(dBodyGetForce(body));
            force = force + f;
            // Moments are taken about the world origin. Forces that cancel can still turn the car
            // when they act at different points, so the torque sum also proves that the chassis
            // takes the reaction in the right places.
            torque = torque + vectorOf(dBodyGetTorque(body)) +
                     vectorOf(dBodyGetPosition(body)).cross(f);
        }
        expectNear(force, {}, 1e-3f);
        expectNear(torque, {}, 1e-3f);
    }
}

TEST_F(CarSuspensionTest, AMovedCarKeepsEachWheelsTravelSteeringAndSpin) {
    CarModel& car = hatch();
    CarChassis& chassis = car.chassis;
    struct State {
        float travel, steer, spin;
    };
    // In the order of wheels(); the rear pair has no steer, as its stops allow none.
    const State states[] = {{0.03f, 0.2f, 1.3f}, {-0.02f, -0.1f, -2}, {0.01f, 0, 0.5f},
                            {0, 0, 3}};
    const std::array<CarWheel*, 4> all = wheels();
    for (size_t i = 0; i < all.size(); ++i) {
        CarWheel& wheel = *all[i];
        const State& s = states[i];
        const Vector3 hub = wheel.hubAnchor + wheel.joint->travelDirection * s.travel;
        const Quaternion steer = Quaternion::fromAxisAngle(wheel.joint->axis1, s.steer);
        const Quaternion spin = Quaternion::fromAxisAngle(Vector3::unitX, s.spin);
        // The product applies the spin first and then the steering, so the axle is carried round
        // by the steering. The chassis still stands unturned at the origin, so chassis coordinates
        // serve as world ones.
        wheel.body.setPose({steer * spin, hub});
    }
    const Pose moved{Quaternion{0.8f, 0.1f, 0.55f, -0.05f}.normalized(), {100, 3, -50}};
    // Moving the chassis must carry the wheels along as they stand, not put them back at their
    // anchors.
    chassis.setPose(moved);
    expectNear(chassis.body.getPose().position, moved.position, 1e-5f);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        CarWheel& wheel = *all[i];
        const State& s = states[i];
        EXPECT_NEAR(wheel.getTravel(), s.travel, 1e-5f);
        EXPECT_NEAR(wheel.joint->getSteerAngle(), s.steer, 1e-5f);
        expectSameRotation(wheel.getSteerRotation(),
                           Quaternion::fromAxisAngle(wheel.joint->axis1, s.steer));
        // What is left of the wheel's turn is its spin about the axle.
        const Pose spin = wheel.getSpinPose();
        expectSameRotation(spin.rotation, Quaternion::fromAxisAngle(Vector3::unitX, s.spin));
        expectNear(spin.position, {}, 1e-4f);
        const Vector3 hub = wheel.hubAnchor + wheel.joint->travelDirection * s.travel;
        // The hub is worked out in chassis coordinates, which the move leaves alone, and then
        // carried to the new pose. Near 100 a float resolves only about 0.000008, so the tolerance
        // is wider than for travel.
        expectNear(wheel.body.getPose().position, Pose::compose(moved, {{}, hub}).position,
                   1e-4f);
    }
}

TEST_F(CarSuspensionTest, ACarOutlivesItsPhysicsWorld) {
    CarModel& car = hatch();
    drive(0.05f);
    world->destroy();
    // The joints keep the ODE world until they are gone.
    car.chassis.destroyBodies();
    // Leaves the fixture without a model, so its destructor does not destroy the bodies a second
    // time.
    model.reset();
}

/*
 * Checks the chassis of a sample car inside a real physics world: its mass and inertia, the load
 * and brake shares of its axles, aerodynamic forces, contact reports and the life of its bodies. A
 * test takes the sample model, overrides parameters or fields, and then calls createInWorld, which
 * builds the bodies and derives the axle values from what is set by then. Results are read back
 * from the physics bodies or the suspension fields. Each test ends with destroyBodies, because the
 * bodies live in the world and not just in the model.
 */
#include "car/CarModel.h"
#include "car/CarTestSupport.h"
#include "car/ICarControls.h"
#include "core/base/Errors.h"
#include "physics/PhysWorldTestSupport.h"
#include "physics/PhysicsTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Base::floatValue;

namespace {

// Controls that nobody touches.
struct IdleControls : ICarControls {
    float getSteer() const override { return 0; }
    float getThrottle() const override { return 0; }
    float getBrake() const override { return 0; }
    float getHandBrake() const override { return 0; }
    // Echoes the request without keeping it: isReverse goes on answering false.
    bool setReverse(bool reversed) override { return reversed; }
    bool isReverse() const override { return false; }
    bool takeShiftUp() override { return false; }
    bool takeShiftDown() override { return false; }
};

// Copies what the tests need out of each contact, as the contact itself is only lent for the call.
// The body pointers are not owned, and other is null when the chassis touches something without a
// body, such as a static floor.
struct RecordingListener : ICarModelListener {
    struct Impact {
        PhysBody* own;
        PhysBody* other;
        float depth;
    };
    void onClutchOpened() override {}
    void onGearEngaged() override {}
    void onImpact(PhysBody* own, PhysBody* other, const GeomContact& contact) override {
        impacts.push_back({own, other, contact.depth});
    }
    std::vector<Impact> impacts;
};

Vector3 vectorOf(const dReal* v) {
    return {float(v[0]), float(v[1]), float(v[2])};
}

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CarChassisTest : public PhysWorldTest {
protected:
    // The overrides go onto the complete sample car in the order given, so whatever a test leaves
    // out keeps its sample value. No body exists until the test calls createInWorld.
    Base::RCRef<CarModel> hatchWith(std::vector<ParamTreeEntry> overrides = {}) {
        Base::RCRef<CarModel> model = sampleCarModel(sampleCar("hatch"));
        for (const ParamTreeEntry& tree : overrides) applyTree(*model, tree);
        return model;
    }

    IdleControls controls;
};

}  // namespace

TEST_F(CarChassisTest, PrincipalMomentsTurnWithTheInertiaAngles) {
    struct Case {
        float angles[3];
        // Expected tensor: the diagonal, then I12, I23, I13.
        float diagonal[3];
        float i12, i23, i13;
    };
    // 30 degrees in radians, for the last case. The parameters themselves take degrees.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    // In the last case the squared cosine is 0.75 and the squared sine 0.25. The x moment becomes
    // 75 + 75 = 150, the z moment 25 + 225 = 250, and the product 0.433 x 200 = 86.6 appears off
    // the diagonal.
    const Case cases[] = {
        {{0, 0, 0}, {100, 200, 300}, 0, 0, 0},
        {{0, 90, 0}, {300, 200, 100}, 0, 0, 0},  // a yaw of 90 degrees swaps x and z
        {{90, 0, 0}, {100, 300, 200}, 0, 0, 0},  // pitch swaps y and z
        {{0, 0, 90}, {200, 100, 300}, 0, 0, 0},  // roll swaps x and y
        {{0, 30, 0}, {c * c * 100 + s * s * 300, 200, s * s * 100 + c * c * 300}, 0, 0,
         c * s * (300 - 100)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.angles[0] << " " << t.angles[1] << " " << t.angles[2]);
        Base::RCRef<CarModel> model = hatchWith(
            {treeNaming("Chassis/Inertia", {floatValue(100), floatValue(200), floatValue(300)}),
             treeNaming("Chassis/InertiaAngle", {floatValue(t.angles[0]), floatValue(t.angles[1]),
                                                 floatValue(t.angles[2])})});
        model->createInWorld(world);
        dMass mass;
        dBodyGetMass(model->chassis.body.body, &mass);
        EXPECT_FLOAT_EQ(float(mass.mass), 1150);
        // ODE stores a 3x3 matrix in rows of four, so the diagonal sits at 0, 5 and 10, I12 at 1,
        // I13 at 2 and I23 at 6. Index 4 is I21, which must mirror I12 for the tensor to be
        // symmetric.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(mass.I[i * 4 + i], t.diagonal[i], 1e-3);
        EXPECT_NEAR(mass.I[1], t.i12, 1e-3);
        EXPECT_NEAR(mass.I[6], t.i23, 1e-3);
        EXPECT_NEAR(mass.I[2], t.i13, 1e-3);
        EXPECT_EQ(mass.I[4], mass.I[1]);
        model->chassis.destroyBodies();
    }
}

TEST_F(CarChassisTest, AxlesShareTheWeightByTheLeverRule) {
    struct Axle {
        float distance, hubHeight, antiPitch;
    };
    struct Case {
        Axle front, rear;
        float frontShare;
    };
    // An axle's lever is its distance less hub height times anti-pitch, and each axle carries the
    // other's lever over the sum of both. In the third case that is 1.5 / 2.5 = 0.6 for the front.
    // In the last, 1 + 0.2 x 0.1 = 1.02 and 1.5 + 0.2 x 0.5 = 1.6 give 1.6 / 2.62 = 0.61. A hub
    // height of 0 cancels the anti-pitch.
    const Case cases[] = {
        {{1.25f, -0.2f, 0}, {1.25f, -0.2f, 0}, 0.5f},     // equal axles
        {{1.25f, 0, 0.3f}, {1.25f, 0, 0.3f}, 0.5f},       // anti-pitch about the origin's height
        {{1.0f, -0.2f, 0}, {1.5f, -0.2f, 0}, 0.6f},       // the nearer axle carries more
        {{1.0f, -0.2f, 0.1f}, {1.5f, -0.2f, 0.5f}, 1.6f / 2.62f},  // levers 1.02 and -1.6
    };
    for (const Case& t : cases) {
        Base::RCRef<CarModel> model = hatchWith();
        CarChassis& chassis = model->chassis;
        chassis.suspFront.axleDistance = t.front.distance;
        chassis.suspFront.hubHeight = t.front.hubHeight;
        chassis.suspFront.antiPitch = t.front.antiPitch;
        chassis.suspRear.axleDistance = t.rear.distance;
        chassis.suspRear.hubHeight = t.rear.hubHeight;
        chassis.suspRear.antiPitch = t.rear.antiPitch;
        // The shares are derived here, so the axle fields have to be set before this call.
        model->createInWorld(world);
        EXPECT_NEAR(chassis.suspFront.loadShare, t.frontShare, 1e-6);
        EXPECT_NEAR(chassis.suspRear.loadShare, 1 - t.frontShare, 1e-6);
        // The casts to the common base let both axles stand in one list.
        for (CarSuspension* axle : {static_cast<CarSuspension*>(&chassis.suspFront),
                                    static_cast<CarSuspension*>(&chassis.suspRear)})
            EXPECT_FLOAT_EQ(axle->staticDeflection,
                            axle->loadShare / axle->suspSpring * 1150 * 4.905f);
        chassis.destroyBodies();
    }
}

TEST_F(CarChassisTest, RearTravelShiftsTheBrakesBetweenTheAxles) {
    Base::RCRef<CarModel> model = hatchWith();
    model->createInWorld(world);
    CarChassis& chassis = model->chassis;
    // The chassis stands at the origin: a wheel moved along its travel direction by t travels t.
    auto setTravel = [](CarWheel& wheel, float travel) {
        const Vector3 hub = wheel.hubAnchor + wheel.joint->travelDirection * travel;
        dBodySetPosition(wheel.body.body, hub.x, hub.y, hub.z);
        // Confirms that the placed wheel really reports the wanted travel, as the shares expected
        // below rest on it.
        EXPECT_NEAR(wheel.getTravel(), travel, 1e-6f);
    };
    struct Case {
        float left, right;
    };
    for (const Case& t : {Case{0, 0}, Case{0.01f, 0.03f}, Case{-0.02f, -0.02f}}) {
        setTravel(chassis.suspRear.wheelLeft, t.left);
        setTravel(chassis.suspRear.wheelRight, t.right);
        model->step(controls, 0.01f, 0.01f);
        // This is the mean travel of the two rear wheels divided by the axle's static deflection.
        // Travels of 0.01 and 0.03 count as 0.02. The front loses what the rear gains, so the two
        // shares add up to 2, and the last case mirrors the second because each step works the
        // shares out anew.
        const float shift = chassis.suspRear.suspSpring * (t.left + t.right) / 2 /
                            (1150 * 4.905f * chassis.suspRear.loadShare);
        EXPECT_NEAR(chassis.suspFront.brakeShare, 1 - shift, 1e-5f);
        EXPECT_NEAR(chassis.suspRear.brakeShare, 1 + shift, 1e-5f);
    }
    // A wheel with no joint yet rests at its static place.
    chassis.suspRear.wheelLeft.joint.release();
    EXPECT_EQ(chassis.suspRear.wheelLeft.getTravel(), 0);
    // The left rear wheel has lost its joint by now, so this also shows that the bodies can be
    // taken down without it.
    chassis.destroyBodies();
}

TEST_F(CarChassisTest, AerodynamicsActInBodyCoordinates) {
    Base::RCRef<CarModel> model = hatchWith({
        treeNaming("Chassis/AeroRefWindVel", {floatValue(20)}),
        treeNaming("Chassis/AeroDriftForce", {floatValue(100)}),
        treeNaming("Chassis/AeroLiftForce", {floatValue(-50)}),
        treeNaming("Chassis/AeroDragForce", {floatValue(300)}),
        treeNaming("Chassis/AeroPitchTorque", {floatValue(10)}),
        treeNaming("Chassis/AeroYawTorque", {floatValue(20)}),
        treeNaming("Chassis/AeroRollTorque", {floatValue(30)}),
    });
    model->createInWorld(world);
    dBodyID body = model->chassis.body.body;
    struct Case {
        Vector3 velocity;  // in body coordinates
        Vector3 force, torque;
    };
    // Forces grow with the square of speed over the reference speed, sideways and forward parts
    // apart. At {10, 0, 40} the sideways ratio is 0.5, which gives a quarter of drift, yaw and
    // roll: -25, -5 and 7.5. The forward ratio of 2 gives four times lift, drag and pitch: -200,
    // -1200 and -40. Vertical speed has no effect.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 20}, {0, -50, -300}, {-10, 0, 0}},  // the reference speed gives the parameters
        {{0, 5, -20}, {0, 0, 0}, {0, 0, 0}},        // reversing: no drag, lift or pitch
        {{0, 0, -3}, {0, 0, 0}, {0, 0, 0}},
        {{20, 0, 0}, {-100, 0, 0}, {0, -20, 30}},
        {{-20, 0, 0}, {100, 0, 0}, {0, 20, -30}},  // drift, yaw and roll are odd in vx
        {{10, 0, 40}, {-25, -200, -1200}, {-40, -5, 7.5f}},
        {{-10, 0, 40}, {25, -200, -1200}, {-40, 5, -7.5f}},
    };
    // The same cases with the body turned a quarter about y: body z is world x, body x world -z.
    // The wheels turn with the car: the axles, stepped with the chassis, add no force.
    const Quaternion turned = {std::cos(0.7853982f), 0, std::sin(0.7853982f), 0};
    auto toWorld = [](const Vector3& v) { return Vector3{v.z, v.y, -v.x}; };
    // Running each case in both poses tells body axes from world axes: with the car unturned the
    // two coincide, and a mix-up would go unnoticed.
    for (bool turn : {false, true}) {
        for (const Case& t : cases) {
            SCOPED_TRACE(testing::Message() << "turned " << turn << ", velocity " << t.velocity.x
                                            << " " << t.velocity.y << " " << t.velocity.z);
            model->chassis.setPose({turn ? turned : Quaternion{}, {}});
            const Vector3 v = turn ? toWorld(t.velocity) : t.velocity;
            dBodySetLinearVel(body, v.x, v.y, v.z);
            // ODE adds forces up until the world steps, and only the model is stepped here, so the
            // previous case's force and torque have to be cleared by hand.
            dBodySetForce(body, 0, 0, 0);
            dBodySetTorque(body, 0, 0, 0);
            model->step(controls, 0.01f, 0.01f);
            // ODE hands back force and torque in world axes, so the expected body values are
            // turned the same way as the velocity.
            expectNear(vectorOf(dBodyGetForce(body)), turn ? toWorld(t.force) : t.force, 1e-3f);
            expectNear(vectorOf(dBodyGetTorque(body)), turn ? toWorld(t.torque) : t.torque, 1e-3f);
        }
    }
    model->chassis.destroyBodies();
}

TEST_F(CarChassisTest, ContactsOfTheChassisReachTheListener) {
    Base::RCRef<CarModel> model = hatchWith();
    RecordingListener listener;
    model->listener = &listener;
    model->createInWorld(world);
    CarChassis& chassis = model->chassis;
    chassis.setPose({{1, 0, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(chassis.body.getPose().position.y, 1);

    // The body box the car entity attaches, sunk into a static floor and touching a crate.
    Base::RCRef<GeomBox> box = makeBox({0.85f, 0.65f, 2}, makeTransform({0, 1, 0}));
    // Ties the shape's contacts to the chassis. The sizes are half extents: the box reaches down
    // to 1 - 0.65 = 0.35 while the floor's top is at 0.4, and its front end at z = 2 goes 0.1 into
    // the crate, which starts at 1.9.
    box->body = &chassis.body;
    world->scene()->addShape(box);
    boxes->add({10, 0.5f, 10}, {0, -0.1f, 0}, 0);
    PhysBody& crate = boxes->add({0.5f, 0.5f, 0.5f}, {0, 1, 2.4f}, 50).body;
    simulate(world->step());
    // The shape points at the chassis body, so it leaves the scene before that body is destroyed.
    world->scene()->removeShape(box);

    ASSERT_EQ(listener.impacts.size(), 2u);
    // The two impacts may arrive in either order, hence a flag for each instead of a check by
    // index.
    bool floor = false, crateHit = false;
    for (const auto& impact : listener.impacts) {
        EXPECT_EQ(impact.own, &chassis.body);
        EXPECT_GT(impact.depth, 0);
        floor |= impact.other == nullptr;
        crateHit |= impact.other == &crate;
    }
    EXPECT_TRUE(floor);
    EXPECT_TRUE(crateHit);
    chassis.destroyBodies();
}

TEST_F(CarChassisTest, ParametersAppliedWithTheBuildFlagBuildOnlyInAWorld) {
    Base::RCRef<CarModel> model = hatchWith();
    auto applyMass = [&](float mass, bool build) {
        Base::RCRef<ParamTree> tree = readParamTree(treeNaming("Chassis/Mass", {floatValue(mass)}));
        model->applyParams(*tree, tree->root(), build);
    };
    // Reads the mass from the physics body and not from the parameter, because the two may differ
    // until the next build.
    auto bodyMass = [&] {
        dMass mass;
        dBodyGetMass(model->chassis.body.body, &mass);
        return float(mass.mass);
    };
    // Without a world the build flag has nothing to build: the value is stored, and createInWorld
    // picks it up later.
    applyMass(1200, true);
    EXPECT_EQ(model->chassis.mass, 1200);
    EXPECT_EQ(model->chassis.body.body, nullptr);

    model->createInWorld(world);
    EXPECT_EQ(bodyMass(), 1200);
    applyMass(900, true);
    EXPECT_EQ(bodyMass(), 900);
    EXPECT_FLOAT_EQ(model->chassis.suspFront.staticDeflection,
                    model->chassis.suspFront.loadShare / model->chassis.suspFront.suspSpring * 900 *
                        4.905f);
    // Without the flag the existing body keeps the mass of the last build, 900.
    applyMass(800, false);
    EXPECT_EQ(bodyMass(), 900);
    // A mass of 0 is refused with an exception, and the body already in the world must come
    // through unchanged.
    EXPECT_THROW(applyMass(0, true), Base::Errors::Simple);
    EXPECT_EQ(bodyMass(), 900);
    model->chassis.destroyBodies();
}

TEST_F(CarChassisTest, APartOutlivesItsUnsubscribedHandler) {
    Base::RCRef<CarModel> model = hatchWith();
    // The second round shows that a chassis can be built again after its bodies were destroyed,
    // with its reference count back at 1 each time.
    for (int round = 0; round < 2; ++round) {
        model->createInWorld(world);
        EXPECT_GT(model->chassis.refCount(), 1);  // the handler holds one
        model->chassis.destroyBodies();
        EXPECT_EQ(model->chassis.refCount(), 1);
        EXPECT_EQ(model->chassis.body.body, nullptr);
        for (CarWheel* wheel : model->chassis.wheels()) EXPECT_EQ(wheel->body.body, nullptr);
    }
    // Counts across the whole world, so a body left behind by either round would show here.
    EXPECT_EQ(world->odeWorld()->liveBodies(), 0);
}

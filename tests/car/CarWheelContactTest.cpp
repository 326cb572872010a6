/*
 * Takes one wheel of a sample car through a collision by hand. Contacts go to sortContact, which
 * files those with the level under tread or side; the end-of-collision event then turns the two
 * slots into joints, and the tests count the joints on the wheel's body. A depth of -1 marks an
 * empty slot. The last test steps the world itself to see the slots and joints cleared again.
 */
#include "car/CarModel.h"
#include "car/CarTestSupport.h"
#include "physics/GeomBSP.h"
#include "physics/GeomBox.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Radians in one degree: 30 * degrees is about 0.524.
constexpr float degrees = 0.0174533f;

// The sample hatch standing unturned in a world without gravity; contacts are made by hand.
class CarWheelContactTest : public PhysWorldTest {
protected:
    CarWheelContactTest() : model(sampleCarModel(sampleCar("hatch"))) {
        model->createInWorld(world);
        level = new GeomBSP;
    }
    // The base class and its world are destroyed after this body has run, so the car's bodies go
    // while their world still exists.
    ~CarWheelContactTest() override { model->chassis.destroyBodies(); }

    CarWheel& wheel() { return model->chassis.suspFront.wheelLeft; }
    Vector3 centre() {
        const dReal* c = dBodyGetPosition(wheel().body.body);
        return {float(c[0]), float(c[1]), float(c[2])};
    }
    int joints() { return dBodyGetNumJoints(wheel().body.body); }

    // A contact of the tyre with the ground at the angle from straight down, across the axle
    // (along the chassis' z) or along it (x).
    GeomContact ground(float angle, float depth, bool alongAxle = false,
                       const char* material = "mtlCarTire", int32_t count = 1) {
        GeomContact c;
        c.materialA = Base::Name(material);
        c.depth = depth;
        c.normal = {0, 1, 0};
        c.count = count;
        // The point lies on the tyre's circle: at 30 degrees it is 0.5 r to the side and 0.87 r
        // below the centre. The normal stays straight up at any angle.
        const float r = wheel().radius, side = r * std::sin(angle);
        const Vector3 offset{alongAxle ? side : 0, -r * std::cos(angle), alongAxle ? 0 : side};
        for (int32_t i = 0; i < count; ++i)
            c.points[i] = centre() + offset + Vector3{0, 0, 0.01f * float(i)};
        return c;
    }
    // The wheel's shape goes first, so the contact's materialA is the tyre's material.
    void touchLevel(const GeomContact& c) {
        wheel().sortContact(wheel().shape.get(), level.get(), c);
    }
    // Sends the event straight to the wheel, so the slots become joints without the world being
    // stepped.
    void endCollision() {
        Base::RCRef<Base::Event> event(new EventPhysCollideEnd);
        wheel().onCollideEnd(event);
    }

    Base::RCRef<CarModel> model;
    Base::RCRef<GeomBSP> level;
};

TEST_F(CarWheelContactTest, TheWheelMakesItsOwnContactJointsWithItsTyreShape) {
    EXPECT_EQ(wheel().body.flags, uint32_t(PhysBody::OwnContacts));
    EXPECT_EQ(wheel().body.user, &wheel());
    ASSERT_TRUE(wheel().shape);
    EXPECT_EQ(wheel().shape->body, &wheel().body);
    EXPECT_FLOAT_EQ(wheel().shape->radius(), wheel().radius);
    EXPECT_FLOAT_EQ(wheel().shape->halfWidth(), wheel().width / 2);
    // This variable belongs to no single wheel; once the car is built it has to hold the rear
    // right wheel's width.
    EXPECT_EQ(lastWheelWidth, model->chassis.suspRear.wheelRight.width);
}

TEST_F(CarWheelContactTest, ContactsWithTheLevelAreSortedIntoTreadAndSide) {
    // A tread contact needs the tyre material, a single point and a small angle; failing one of
    // these makes it a side contact. The cases put the change of angle somewhere between 30 and 60
    // degrees without fixing it.
    const struct {
        const char* what;
        GeomContact contact;
        bool tread;
    } cases[] = {
        {"straight down", ground(0, 0.01f), true},
        {"30 degrees ahead", ground(30 * degrees, 0.01f), true},
        {"30 degrees to the side", ground(30 * degrees, 0.01f, true), true},
        {"60 degrees ahead", ground(60 * degrees, 0.01f), false},
        {"side material", ground(0, 0.01f, false, "mtlCarTireSide"), false},
        {"two points", ground(0, 0.01f, false, "mtlCarTire", 2), false},
    };
    for (const auto& c : cases) {
        wheel().contact.clear();
        touchLevel(c.contact);
        EXPECT_EQ(wheel().contact.tread.depth, c.tread ? 0.01f : -1) << c.what;
        EXPECT_EQ(wheel().contact.side.depth, c.tread ? -1 : 0.01f) << c.what;
    }
}

TEST_F(CarWheelContactTest, EachSlotKeepsItsDeepestContact) {
    wheel().contact.clear();
    // The deepest comes second, so keeping the first or the last contact would fail. The side
    // contacts have half the depth and must end at 0.015.
    for (float depth : {0.01f, 0.03f, 0.02f}) {
        touchLevel(ground(10 * degrees, depth));
        touchLevel(ground(80 * degrees, depth / 2));
    }
    EXPECT_EQ(wheel().contact.tread.depth, 0.03f);
    EXPECT_EQ(wheel().contact.side.depth, 0.015f);
}

TEST_F(CarWheelContactTest, OtherShapesGetContactJointsAtOnce) {
    Base::RCRef<GeomBox> box(new GeomBox);
    const int before = joints();
    // The box is the lower shape type, so it comes first.
    wheel().sortContact(box.get(), wheel().shape.get(), ground(0, 0.01f, false, "x", 2));
    // One joint for each of the two points, and nothing is left in the slots for the end of the
    // collision.
    EXPECT_EQ(joints(), before + 2);
    EXPECT_EQ(wheel().contact.tread.depth, -1);
    EXPECT_EQ(wheel().contact.side.depth, -1);
}

TEST_F(CarWheelContactTest, TheTreadBecomesATyreJointAndTheSideContactJoints) {
    const int before = joints();
    wheel().contact.clear();
    touchLevel(ground(0, 0.01f));
    touchLevel(ground(0, 0.02f, false, "mtlCarTireSide", 3));
    endCollision();
    // A reference, so the checks after world->advance read the wheel's new state.
    const CarWheelContact& contact = wheel().contact;
    ASSERT_TRUE(contact.inContact);
    ASSERT_TRUE(contact.tireJoint);
    // One tyre joint for the tread and one contact joint for each of the side's three points.
    EXPECT_EQ(joints(), before + 1 + 3);
    // Rolling along the chassis' z, across along its x.
    EXPECT_NEAR(contact.t1.z, 1, 1e-5f);
    EXPECT_NEAR(contact.t2.x, 1, 1e-5f);
    const Transform frame = contact.frame();
    EXPECT_EQ(frame.flags, 0x11u);
    EXPECT_EQ((frame.matrix.row(0) - contact.t1).length(), 0);
    EXPECT_EQ((frame.matrix.row(2) - contact.n).length(), 0);
    EXPECT_EQ((frame.translation - contact.point).length(), 0);
    // Usable until the next step, which takes the tyre joint away.
    const CarTireJoint& tire = *contact.tireJoint;
    EXPECT_EQ(tire.depth, 0.01f);
    EXPECT_EQ(tire.muRoll, wheel().tire.frictRoll);
    // No slip yet: no friction until the slip states move.
    EXPECT_EQ(tire.muLong, 0);
    EXPECT_EQ(tire.muLat, 0);
    // The trail is there although the friction is zero, as it is a ratio of stiffnesses and not a
    // product of the force.
    EXPECT_FLOAT_EQ(tire.trail, -wheel().tire.stiffAlign / wheel().tire.stiffLat);

    // The next step's collision starts empty and takes the tyre joint away.
    world->advance(world->step());
    EXPECT_FALSE(contact.inContact);
    EXPECT_FALSE(contact.tireJoint);
    EXPECT_EQ(contact.tread.depth, -1);
    EXPECT_EQ(contact.side.depth, -1);
    EXPECT_EQ(joints(), before);
}

}  // namespace

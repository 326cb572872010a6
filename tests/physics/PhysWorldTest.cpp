/*
 * Tests the physics world's frame loop: how frame times become fixed steps, in what order events
 * fire, how contacts become joints, and how location scenes add level shapes. EventLog writes the
 * events down as text so that whole sequences can be compared, and contactOf builds contacts by
 * hand so that joints can be counted without running the collider. The fixture's tests use a world
 * set up for steps of 0.01 s, while the life tests build their own to check a world without a step
 * and the order of teardown.
 */
#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "physics/GeomBSP.h"
#include "physics/LevelSceneMeshes.h"
#include "physics/LocationSceneEvents.h"
#include "physics/PhysWorldTestSupport.h"
#include "physics/PhysicsTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the events it hears, with the values of the timed ones.
class EventLog : public Base::RCObject {
public:
    // The class name starts the line and the timed events append their values, so a step that
    // begins at 0 reads "EventPhysStepBeg 0". Expected strings must follow %g, which drops
    // trailing zeros.
    void onEvent(Base::RCRef<Base::Event>& event) {
        std::string line = event->getClassInfo()->name().c_str();
        if (auto* frame = dynamic_cast<EventPhysFrameBeg*>(event.get()))
            line += Base::formatString(" %g %g", frame->previousTime, frame->newTime);
        if (auto* step = dynamic_cast<EventPhysStepBeg*>(event.get()))
            line += Base::formatString(" %g", step->simTime);
        if (auto* step = dynamic_cast<EventPhysStepEnd*>(event.get()))
            line += Base::formatString(" %g", step->simTime);
        if (auto* contact = dynamic_cast<EventPhysCollideContact*>(event.get()))
            shapes.push_back({contact->firstShape, contact->secondShape});
        lines.push_back(line);
    }
    Base::EventHandler handler() { return Base::EventHandler::of<&EventLog::onEvent>(this); }

    // Contact events are missing from this list because the tests hear them from the bodies. One
    // log can listen to the world and several bodies, which puts all their events in one sequence.
    void listenTo(PhysWorld& world) {
        for (const Base::ClassInfo* eventClass :
             {EventPhysFrameBeg::staticClassInfo(), EventPhysFrameEnd::staticClassInfo(),
              EventPhysCollideBeg::staticClassInfo(), EventPhysCollideEnd::staticClassInfo(),
              EventPhysStepBeg::staticClassInfo(), EventPhysStepEnd::staticClassInfo()})
            EXPECT_TRUE(world.addListener(eventClass, handler()));
    }
    void listenTo(PhysBody& body) {
        EXPECT_TRUE(body.addListener(EventPhysCollideContact::staticClassInfo(), handler()));
    }

    std::vector<std::string> lines;
    std::vector<std::pair<GeomShape*, GeomShape*>> shapes;
};

// The points lie at x = 0, 1, 2 and so on, all at the same depth, which is enough for tests that
// count joints.
GeomContact contactOf(float depth, const Vector3& normal, int32_t points) {
    GeomContact contact;
    contact.depth = depth;
    contact.normal = normal;
    for (int32_t i = 0; i < points; ++i) contact.addPoint({float(i), 0, 0}, depth);
    return contact;
}

}  // namespace

TEST_F(PhysWorldTest, FrameTimesGiveWholeStepsAndCarryTheRemainder) {
    EXPECT_FLOAT_EQ(world->step(), 0.01f);
    struct Frame {
        float dt;
        int32_t steps;
    };
    // At 100 Hz: 16 ms frames give one or two steps; a frame of a second is dropped; one just
    // below runs every step that fits, without a cap.
    const Frame frames[] = {{0.016f, 1}, {0.016f, 2}, {0.016f, 1}, {1.0f, 0},
                            {0.99f, 99}, {0.004f, 1}, {0.016f, 1}, {0.0f, 0}};
    EventLog& log = *new EventLog;
    Base::RCRef<EventLog> keep(&log);
    world->addListener(EventPhysStepEnd::staticClassInfo(), log.handler());
    double frameTime = 0;
    // The time left over after each frame is 0.006, 0.002 and 0.008; the dropped second leaves it
    // at 0.008, then 0.998 gives 99 steps and leaves 0.008, 0.012 gives one and leaves 0.002, and
    // 0.018 gives one and leaves 0.008.
    for (const Frame& frame : frames) {
        log.lines.clear();
        world->advance(frame.dt);
        // A dropped frame does not move the frame clock either, so the simulation never has to
        // catch up on it.
        if (frame.dt < 1.0f) frameTime += frame.dt;
        EXPECT_EQ(int32_t(log.lines.size()), frame.steps) << "frame of " << frame.dt;
        EXPECT_DOUBLE_EQ(world->frameTime(), frameTime);
        // The simulation clock never passes the frame clock and trails it by less than one step.
        EXPECT_LE(world->simTime(), world->frameTime());
        EXPECT_LT(world->frameTime() - world->simTime(), world->step());
    }
}

TEST_F(PhysWorldTest, ClocksKeepSteppingAfterDaysAndSurviveASave) {
    // Three days in: a float clock no longer moves by a 10 ms step.
    std::vector<uint8_t> days = encodedBytes([](aostream& out) {
        // The saved form is two floats, the frame time and then the simulation time.
        writeFloat(out, 259200.0f);
        writeFloat(out, 259200.0f);
    });
    aimstream in(days.data(), int32_t(days.size()));
    world->load(in);
    for (int32_t frame = 0; frame < 10; ++frame) world->advance(0.016f);
    // Ten frames of 16 ms make 0.16 s, sixteen whole steps. The tolerance is a tenth of a step, so
    // a single missed or extra step fails.
    EXPECT_NEAR(world->simTime() - 259200.0, 0.16, 1e-3);
    std::vector<uint8_t> saved = encodedBytes([&](aostream& out) { world->save(out); });
    aimstream back(saved.data(), int32_t(saved.size()));
    // Floats near 259200 are 1/64 apart, so saving can shift a clock by almost 0.008; the
    // tolerance allows for that.
    EXPECT_NEAR(readFloat(back), world->frameTime(), 0.02);
    EXPECT_NEAR(readFloat(back), world->simTime(), 0.02);
}

TEST_F(PhysWorldTest, EventsOfAFrameComeInStepOrderAroundTheContacts) {
    BodyBoxes::Box& lower = boxes->add({0.5f, 0.5f, 0.5f}, {0, 0, 0}, 1);
    // The centres are 0.9 apart and the half heights add up to 1, so the boxes overlap by 0.1 and
    // the collider has a contact to report.
    BodyBoxes::Box& upper = boxes->add({0.5f, 0.5f, 0.5f}, {0, 0.9f, 0}, 1);
    Base::RCRef<EventLog> log(new EventLog);
    log->listenTo(*world);
    log->listenTo(lower.body);
    log->listenTo(upper.body);

    // The first frame gathers only half a step, so it raises just its own two events. The second
    // reaches 0.01 and runs one collision pass and one step.
    world->advance(0.005f);
    world->advance(0.005f);
    std::vector<std::string> expected = {
        "EventPhysFrameBeg 0 0.005",  "EventPhysFrameEnd",
        "EventPhysFrameBeg 0.005 0.01", "EventPhysCollideBeg",
        "EventPhysCollideContact",    "EventPhysCollideContact",
        "EventPhysCollideEnd",        "EventPhysStepBeg 0",
        "EventPhysStepEnd 0.01",      "EventPhysFrameEnd"};
    EXPECT_EQ(log->lines, expected);
    // Both bodies hear the same pair, in the collider's order.
    ASSERT_EQ(log->shapes.size(), 2u);
    EXPECT_EQ(log->shapes[0], log->shapes[1]);
}

TEST_F(PhysWorldTest, ContactsMakeOneJointPerPointUnlessABodyTakesItsOwn) {
    BodyBoxes::Box& box = boxes->add({0.5f, 0.5f, 0.5f}, {0, 0, 0}, 1);
    BodyBoxes::Box& wheel = boxes->add({0.5f, 0.5f, 0.5f}, {0, 2, 0}, 1);
    Base::RCRef<EventLog> log(new EventLog);
    log->listenTo(box.body);
    log->listenTo(wheel.body);

    world->onContact(box.shape.get(), wheel.shape.get(), contactOf(0.01f, {0, -1, 0}, 3));
    EXPECT_EQ(dBodyGetNumJoints(box.body.body), 3);

    // No step runs in this test, so the three earlier joints remain. A count that is still 3 after
    // the next contact means that it added none.
    wheel.body.flags = PhysBody::OwnContacts;
    world->onContact(box.shape.get(), wheel.shape.get(), contactOf(0.01f, {0, -1, 0}, 3));
    EXPECT_EQ(dBodyGetNumJoints(box.body.body), 3);
    // Taking its own contacts stops the joints but not the events: two contacts heard by two
    // bodies make four lines.
    EXPECT_EQ(log->lines.size(), 4u);
}

TEST_F(PhysWorldTest, AStaticFirstShapeTradesPlacesWithTheMovingOne) {
    BodyBoxes::Box& floor = boxes->add({5, 0.5f, 5}, {0, -0.5f, 0}, 0);
    BodyBoxes::Box& box = boxes->add({0.5f, 0.5f, 0.5f}, {0, 0.45f, 0}, 1);
    // Reported with the floor first, the normal points from the box down to the floor.
    world->addContactJoints(floor.shape.get(), box.shape.get(), contactOf(0.05f, {0, -1, 0}, 1));
    EXPECT_EQ(dBodyGetNumJoints(box.body.body), 1);
    // ODE is stepped directly, so the one joint acts without a collision pass. The box can only
    // rise if the normal was turned to (0, 1, 0) when the shapes were swapped; left as it was, it
    // would push the box down.
    dWorldStep(world->world(), world->step());
    EXPECT_GT(dBodyGetLinearVel(box.body.body)[1], 0.0);

    // Two static shapes make no joint.
    BodyBoxes::Box& wall = boxes->add({0.5f, 0.5f, 0.5f}, {3, 0, 0}, 0);
    // Neither shape has a body whose joints could be counted, so this checks only that the call
    // returns.
    world->addContactJoints(floor.shape.get(), wall.shape.get(), contactOf(0.05f, {0, -1, 0}, 1));
}

// A joint pushes its point out by that point's own depth: the deeper side of a box rises.
TEST_F(PhysWorldTest, EachJointPushesAsDeepAsItsPointIs) {
    const std::pair<float, float> cases[] = {{0.05f, 0.001f}, {0.001f, 0.05f}, {0.05f, 0.05f}};
    for (auto [leftDepth, rightDepth] : cases) {
        SCOPED_TRACE(testing::Message() << leftDepth << " " << rightDepth);
        // Each case adds a new box and measures that one; the boxes of earlier cases stay in the
        // world.
        BodyBoxes::Box& box = boxes->add({0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}, 1);
        GeomContact contact;
        contact.normal = {0, 1, 0};
        contact.depth = std::max(leftDepth, rightDepth);
        for (float z : {-0.5f, 0.5f}) {
            // The four points are the corners of the bottom face, which lies at y = 0 under a
            // centre at 0.5.
            contact.addPoint({-0.5f, 0, z}, leftDepth);
            contact.addPoint({0.5f, 0, z}, rightDepth);
        }
        // With no second shape, the joints hold the box against the fixed world.
        world->addContactJoints(box.shape.get(), nullptr, contact);
        dWorldStep(world->world(), world->step());
        // Stepping ODE directly leaves the contact joints in place, so they are emptied here;
        // otherwise they would push the old box again in the next case.
        dJointGroupEmpty(world->contactGroup());
        const dReal spin = dBodyGetAngularVel(box.body.body)[2];
        EXPECT_GT(dBodyGetLinearVel(box.body.body)[1], 0.0);
        // A positive spin about z lifts the +x side, so a deeper left side, which is pushed up
        // harder, gives a negative spin.
        if (leftDepth > rightDepth) {
            EXPECT_LT(spin, -0.1);
        } else if (leftDepth < rightDepth) {
            EXPECT_GT(spin, 0.1);
        } else {
            EXPECT_NEAR(spin, 0.0, 1e-6);
        }
    }
}

TEST_F(PhysWorldTest, OnlyTheDeepestLevelContactOfAShapeMakesJoints) {
    BodyBoxes::Box& box = boxes->add({0.5f, 0.5f, 0.5f}, {0, 50, 0}, 1);
    // Neither mesh has geometry or is added to the scene: the contacts are handed to the world
    // directly, and the meshes only mark them as level contacts.
    Base::RCRef<GeomBSP> meshA(new GeomBSP), meshB(new GeomBSP);
    // The level contacts become joints after the collision pass; count them before the step.
    struct JointCounter : Base::RCObject {
        dBodyID body;
        // Starts at -1 so that a step event that never comes cannot pass for a step without
        // joints.
        int32_t joints = -1;
        void onStepBeg(Base::RCRef<Base::Event>&) { joints = dBodyGetNumJoints(body); }
    };
    Base::RCRef<JointCounter> counter(new JointCounter);
    counter->body = box.body.body;
    world->addListener(EventPhysStepBeg::staticClassInfo(),
                       Base::EventHandler::of<&JointCounter::onStepBeg>(counter.get()));
    struct Case {
        float firstDepth;
        int32_t firstPoints;
        float secondDepth;
        int32_t secondPoints;
        int32_t joints;
    };
    // Joints from the deeper contact only; on equal depth the first one stays. The contacts are
    // of two surfaces: points of one surface would join the kept contact.
    const Case cases[] = {{0.02f, 1, 0.05f, 3, 3}, {0.05f, 3, 0.02f, 1, 3}, {0.03f, 1, 0.03f, 3, 1}};
    for (const Case& c : cases) {
        world->onContact(box.shape.get(), meshA.get(),
                         contactOf(c.firstDepth, {0, 1, 0}, c.firstPoints));
        // The normal (0.6, 0.8, 0) has length 1 but differs from (0, 1, 0), which makes this
        // contact another surface.
        world->onContact(box.shape.get(), meshB.get(),
                         contactOf(c.secondDepth, {0.6f, 0.8f, 0}, c.secondPoints));
        // Exactly one step runs per case. It must also clear the kept contact and its joints, or
        // the next case would count them too.
        world->advance(world->step());
        EXPECT_EQ(counter->joints, c.joints) << c.firstDepth << " then " << c.secondDepth;
    }
}

TEST_F(PhysWorldTest, AFrequencyThatIsNotPositiveIsRefused) {
    for (int32_t frequency : {0, -50}) {
        Base::VariantList values(1);
        values[0].setInt(frequency);
        Settings::instance().set("physics", "frequency", values);
        // The frequency is used when the "sim" parameter is read, so the refusal comes from here
        // and not from storing the setting.
        EXPECT_THROW(readParameter("sim", {0}), Base::Errors::Simple) << frequency;
    }
    // The settings are one shared instance, so a valid frequency is put back for the tests that
    // follow.
    Base::VariantList values(1);
    values[0].setInt(100);
    Settings::instance().set("physics", "frequency", values);
}

TEST(PhysWorldLifeTest, AWorldWithoutAStepRaisesItsFrameEventsAndNeverSteps) {
    Base::RCRef<PhysWorld> world(new PhysWorld);
    world->create();
    EXPECT_EQ(PhysWorld::instance().get(), world.get());
    Base::RCRef<EventLog> log(new EventLog);
    log->listenTo(*world);
    // Nothing has read the "sim" parameter, so there is no step length. Half a second would
    // otherwise be 50 steps, but only the frame's own events may appear.
    world->advance(0.5f);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"EventPhysFrameBeg 0 0.5", "EventPhysFrameEnd"}));
    world->destroy();
    EXPECT_FALSE(PhysWorld::instance());
}

TEST(PhysWorldLifeTest, DestroyingTheWorldBeforeItsBodiesIsReportedOnceAndSafe) {
    Base::RCRef<PhysWorld> world(new PhysWorld);
    world->create();
    PhysBody first, second;
    first.create(world);
    second.create(world);
    testing::internal::CaptureStderr();
    world->destroy();
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("2 bodies"), std::string::npos) << report;
    // The first and last newline are the same one, so both bodies were reported together and not
    // in a line each.
    EXPECT_EQ(report.find('\n'), report.rfind('\n'));
    EXPECT_EQ(world->world(), nullptr);
    // The bodies still work, and the ODE world goes with the last of them.
    dBodySetPosition(first.body, 1, 2, 3);
    EXPECT_FLOAT_EQ(first.getPose().position.y, 2);
    first.destroy();
    second.destroy();
}

namespace {

// A scene root and the meshes the scene graph would find under it.
class FakeSceneRoot : public Base::Object {
    BASE_OBJECT(FakeSceneRoot)
public:
    std::vector<LevelSceneMesh> meshes;
};

// Gives fixed bounds and lets every ray miss, which is enough here because the test adds and
// removes shapes without colliding them.
class FakeGeometry : public TreelessGeometry {
public:
    void getBounds(Vector3& centre, Vector3& size) const override {
        centre = {0, 0, 0};
        size = {10, 1, 10};
    }
    float rayCast(const Vector3&, const Vector3&) const override { return noHit; }
};

}  // namespace

BASE_REGISTER_CLASS(FakeSceneRoot, "PhysWorldTestSceneRoot", void)

TEST_F(PhysWorldTest, LocationScenesAddAndRemoveTheirOwnLevelShapes) {
    // The scene graph's walker comes back however the test ends.
    struct Restore {
        // The setter returns the walker it replaces, so the same statement installs the test's
        // walker and saves the old one.
        LevelSceneWalker previous;
        ~Restore() { setLevelSceneWalker(std::move(previous)); }
    } restore{setLevelSceneWalker([](Base::Object& root, std::vector<LevelSceneMesh>& meshes) {
        // The cast relies on every scene sent in this test being a FakeSceneRoot.
        meshes = static_cast<FakeSceneRoot&>(root).meshes;
    })};
    FakeGeometry geometry;
    Transform placed;
    placed.translation = {5, 0, 0};
    placed.flags = Transform::Translated;
    Base::RCRef<FakeSceneRoot> town(new FakeSceneRoot), park(new FakeSceneRoot);
    // Both scenes use the same geometry, so the world can't tell their shapes apart by it and must
    // remember which scene added each one.
    town->meshes = {{&geometry, placed}, {&geometry, Transform::identity}};
    park->meshes = {{&geometry, Transform::identity}};
    // The subscription is to the base class, so the add and remove events arrive as well as the
    // plain one, which must change nothing.
    world->subscribe(EventLocScene::staticClassInfo());

    auto send = [](Base::RCRef<EventLocScene> event, const Base::RCRef<FakeSceneRoot>& root) {
        event->scene = root;
        Base::Event::send(event, nullptr);
    };
    // The loop over all shapes and the index 0 further down hold only if the scene has no other
    // shapes at this point.
    size_t before = world->scene()->shapes().size();
    send(new EventLocSceneAdd, town);
    send(new EventLocSceneAdd, park);
    send(new EventLocScene, park);  // neither shown nor hidden
    ASSERT_EQ(world->scene()->shapes().size(), before + 3);
    for (const auto& shape : world->scene()->shapes()) {
        ASSERT_EQ(shape->getType(), GeomTypeBSP);
        EXPECT_EQ(shape->body, nullptr);
        EXPECT_EQ(static_cast<GeomBSP&>(*shape).geometry, &geometry);
    }

    send(new EventLocSceneRemove, town);
    ASSERT_EQ(world->scene()->shapes().size(), before + 1);
    // The placed mesh of the town stood at x = 5, so a shape at 0 shows that it is gone.
    EXPECT_EQ(world->scene()->shapes()[0]->transform.translation.x, 0);
    // The shapes point at the geometry on this stack, so the last one is removed before the test
    // returns.
    send(new EventLocSceneRemove, park);
    EXPECT_EQ(world->scene()->shapes().size(), before);
    world->unsubscribe();
}

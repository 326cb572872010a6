/*
 * Runs the simulation from the host's frame time and turns collisions into ODE contact joints.
 * advance moves the frame clock on and takes fixed steps until the next one would pass it. A step
 * collides the scene, tells the touching bodies' listeners, makes the joints and then moves the
 * bodies; contacts with level geometry wait until the pass is over. create has to come before
 * gravity is read or a frame runs. Location scene events add static shapes to the same collision
 * scene and take them out again, through a table by scene root.
 */
#include "physics/PhysWorld.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityHost.h"
#include "core/res/Settings.h"
#include "physics/GeomBSP.h"
#include "physics/LevelSceneMeshes.h"
#include "physics/LocationSceneEvents.h"
#include "physics/PhysBody.h"
#include "physics/PhysEvents.h"

#include <string_view>
#include <utility>
#include <vector>

BASE_REGISTER_CLASS(PhysWorld, "PhysWorld", Entity)

namespace {

// This counted reference keeps the published world alive until destroy drops it or another world's
// create replaces it.
Base::RCRef<PhysWorld>& publishedWorld() {
    static Base::RCRef<PhysWorld> world;
    return world;
}

// Orders the scene roots by address. std::less gives a total order even for pointers to unrelated
// objects, which the built-in < does not promise.
struct ByIdentity {
    bool operator()(const Base::RCRef<Base::Object>& a, const Base::RCRef<Base::Object>& b) const {
        return std::less<>()(a.get(), b.get());
    }
};

// The level shapes made from each shown location scene, by scene root.
using LocationSceneTable =
    std::map<Base::RCRef<Base::Object>, std::vector<Base::RCRef<GeomShape>>, ByIdentity>;

// One table for the process, not one per world. It holds references to the roots and their shapes
// until the scene is removed.
LocationSceneTable& locationScenes() {
    static LocationSceneTable scenes;
    return scenes;
}

// The ODE body of a shape, or null for a static shape.
dBodyID bodyOf(const GeomShape* shape) {
    return shape && shape->body ? shape->body->body : nullptr;
}

// Fills the two times of a frame or step event and sends it.
template <class TimedEvent>
void sendTimes(Base::EventSender& sender, PhysWorld& world, float first, float second) {
    auto& event = static_cast<TimedEvent&>(*sender.getEvent());
    // The step events are told apart by their step member: for them the pair is the simulated time
    // and the step's length, for the frame events the previous and the new time.
    if constexpr (requires { event.step; }) {
        event.simTime = first;
        event.step = second;
    } else {
        event.previousTime = first;
        event.newTime = second;
    }
    sender.send(&world);
}

// On the ground a body on wheels rolls along its axis: the first friction direction is that axis
// in the contact's plane, with the rolling friction.
void rollAlong(const PhysBody& body, ContactParams& params) {
    if (body.rollingAxis.dot(body.rollingAxis) == 0) return;
    dVector3 world;
    dBodyVectorToWorld(body.body, body.rollingAxis.x, body.rollingAxis.y, body.rollingAxis.z,
                       world);
    Vector3 along{float(world[0]), float(world[1]), float(world[2])};
    // Takes out the part along the normal. With the normal (0, 1, 0), a unit axis (0.8, 0.6, 0)
    // leaves (0.8, 0, 0), of length 0.8, which passes the test below; for a unit axis a length
    // under 0.5 means it is tilted more than 60 degrees out of the contact plane.
    along = along - params.normal * along.dot(params.normal);
    const float length = along.length();
    // A car on its side or roof has no wheels on the ground.
    if (length < 0.5f) return;
    params.flags |= ContactParams::FrictionDir;
    // Scaled back to unit length, as ODE expects of a friction direction. mu2 is left alone, so
    // the grip across the axis stays that of any body.
    params.frictionDir = along * (1 / length);
    params.mu = body.rollingFriction;
}

}  // namespace

PhysWorld::~PhysWorld() {
    // The group is a plain ODE handle that nothing else frees. It goes here, before the members
    // are released and the ODE world possibly with them.
    destroyContactGroup();
}

Base::RCRef<PhysWorld> PhysWorld::instance() {
    return publishedWorld();
}

void PhysWorld::create() {
    scene_ = new GeomScene;
    // The old group is destroyed only after the new scene is made but before odeWorld_ is
    // replaced, since its joints belong to the old ODE world.
    destroyContactGroup();
    odeWorld_ = new OdeWorld;
    contactGroup_ = dJointGroupCreate(0);
    publishedWorld() = this;
    eventRegistry_ = new Base::EventRegistry;
    auto sender = [this](const Base::ClassInfo* eventClass) {
        return Base::RCRef<Base::EventSender>(&eventRegistry_->getSender(eventClass));
    };
    frameBegSender_ = sender(EventPhysFrameBeg::staticClassInfo());
    frameEndSender_ = sender(EventPhysFrameEnd::staticClassInfo());
    collideBegSender_ = sender(EventPhysCollideBeg::staticClassInfo());
    collideEndSender_ = sender(EventPhysCollideEnd::staticClassInfo());
    stepBegSender_ = sender(EventPhysStepBeg::staticClassInfo());
    stepEndSender_ = sender(EventPhysStepEnd::staticClassInfo());
}

void PhysWorld::destroy() {
    // Another world may have been created and published since; that one stays.
    if (publishedWorld().get() == this) publishedWorld().reset();
    destroyContactGroup();
    if (odeWorld_ && odeWorld_->liveBodies() > 0)
        // The bodies keep the ODE world alive; it goes with the last of them.
        Base::writeDiagnostic(Base::formatString(
            "Physics world destroyed while %d bodies are still alive", odeWorld_->liveBodies()));
    odeWorld_.reset();
    // The world's events hold the world as their sender: dropping them breaks that cycle.
    frameBegSender_.reset();
    frameEndSender_.reset();
    collideBegSender_.reset();
    collideEndSender_.reset();
    stepBegSender_.reset();
    stepEndSender_.reset();
    eventRegistry_.reset();
}

void PhysWorld::destroyContactGroup() {
    if (!contactGroup_) return;
    dJointGroupDestroy(contactGroup_);
    contactGroup_ = nullptr;
}

void PhysWorld::start(int32_t) {
    frameTime_ = simTime_ = 0;
}

void PhysWorld::load(aistream& in) {
    // The order matches save. The clocks run in double but are stored as floats, so a restored
    // world resumes from rounded times. The step is not stored; it comes from "sim".
    frameTime_ = readFloat(in);
    simTime_ = readFloat(in);
}

void PhysWorld::save(aostream& out) {
    writeFloat(out, float(frameTime_));
    writeFloat(out, float(simTime_));
}

void PhysWorld::init(aistream& in, const Base::Name& parameter, int32_t) {
    std::string_view name = parameter.c_str();
    if (name == "env") {
        float x = readFloat(in);
        float y = readFloat(in);
        float z = readFloat(in);
        if (!odeWorld_) throw Base::Errors::Simple("The physics world is read before it is created");
        dWorldSetGravity(odeWorld_->id(), x, y, z);
    } else if (name == "sim") {
        readFloat(in);
        int32_t frequency = Settings::instance().getInt("physics", "frequency");
        // A step of zero or less would never leave the step loop.
        if (frequency <= 0)
            throw Base::Errors::Simple(Base::formatString(
                "\"physics\"/\"frequency\" must be a positive number of steps per second, not %d",
                frequency));
        // A frequency of 100 gives steps of about 0.01 seconds.
        step_ = 1.0f / float(frequency);
    }
}

void PhysWorld::enable() {
    joinHostChannel(executeChannelName(), *this);
    joinHostChannel(realizeChannelName(), *this);
    subscribe(EventLocScene::staticClassInfo());
}

void PhysWorld::disable() {
    leaveHostChannel(executeChannelName(), *this);
    leaveHostChannel(realizeChannelName(), *this);
    unsubscribe();
}

bool PhysWorld::addListener(const Base::ClassInfo* eventClass, const Base::EventHandler& handler) {
    return eventRegistry_ && eventRegistry_->addListener(eventClass, handler);
}

bool PhysWorld::removeListener(const Base::ClassInfo* eventClass,
                               const Base::EventHandler& handler) {
    return eventRegistry_ && eventRegistry_->removeListener(eventClass, handler);
}

void PhysWorld::execute() {
    advance(hostDeltaTime());
}

void PhysWorld::advance(float dt) {
    if (!odeWorld_) throw Base::Errors::Simple("The physics world runs while not created");
    // With a step of 0.01, frameTime_ at 0.025, simTime_ at 0.02 and dt of 0.01, the new time is
    // 0.035: one step reaches 0.03, and the next would end at 0.04, beyond it. The 0.005 left over
    // counts towards the next frame.
    double newTime = frameTime_ + simulatedTime(dt);
    sendTimes<EventPhysFrameBeg>(*frameBegSender_, *this, float(frameTime_), float(newTime));
    while (step_ > 0 && simTime_ + step_ <= newTime) stepOnce();
    sendTimes<EventPhysFrameEnd>(*frameEndSender_, *this, float(frameTime_), float(newTime));
    // Moved on only after the closing event, so handlers that ask for frameTime() during the frame
    // still get its start.
    frameTime_ = newTime;
}

void PhysWorld::stepOnce() {
    collideBegSender_->send(this);
    // The last step's joints go before the pass makes new ones. A joint that a handler of the
    // opening event put in this group goes with them; those added from the contact events up to
    // EventPhysStepBeg act in this step.
    if (contactGroup_) dJointGroupEmpty(contactGroup_);
    scene_->update(&PhysWorld::contactCallback, this);
    flushMeshContacts();
    sendTimes<EventPhysStepBeg>(*stepBegSender_, *this, float(simTime_), step_);
    dWorldStep(odeWorld_->id(), step_);
    simTime_ += step_;
    sendTimes<EventPhysStepEnd>(*stepEndSender_, *this, float(simTime_), step_);
}

void PhysWorld::contactCallback(void* user, GeomShape* shapeA, GeomShape* shapeB,
                                const GeomContact& contact) {
    static_cast<PhysWorld*>(user)->onContact(shapeA, shapeB, contact);
}

void PhysWorld::onContact(GeomShape* shapeA, GeomShape* shapeB, const GeomContact& contact) {
    // Both bodies hear of the contact before any joint is decided on. OwnContacts on either one is
    // enough to suppress the automatic joints, which leaves its listener free to make joints with
    // createContactJoint.
    uint32_t flags = 0;
    if (shapeA->body) {
        flags = shapeA->body->flags;
        shapeA->body->sendContact(*this, shapeA, shapeB, contact);
    }
    if (shapeB->body) {
        flags |= shapeB->body->flags;
        shapeB->body->sendContact(*this, shapeA, shapeB, contact);
    }
    if (flags & PhysBody::OwnContacts) return;
    if (shapeB->getType() == GeomTypeBSP) {
        // One contact per shape against all level geometry in a step, made once the pass is in.
        levelContacts_.add(shapeA, contact);
        return;
    }
    addContactJoints(shapeA, shapeB, contact);
}

void PhysWorld::flushMeshContacts() {
    // The level shape is passed on as null, the static environment. The joints are made before the
    // closing event, so its handlers find them in the group.
    levelContacts_.flush([this](GeomShape* shape, const GeomContact& kept) {
        addContactJoints(shape, nullptr, kept);
    });
    collideEndSender_->send(this);
}

void PhysWorld::addContactJoints(GeomShape* first, GeomShape* second,
                                 const GeomContact& contact) {
    dBodyID body1 = bodyOf(first);
    dBodyID body2 = bodyOf(second);
    Vector3 normal = contact.normal;
    // A static first shape (a static box touching a moving one) trades places with the second,
    // and the normal turns to keep pointing towards the first body.
    if (!body1) {
        // Between two static shapes there is nothing to move. Otherwise the moving body becomes
        // the first: a normal of (0, -1, 0) towards static ground turns into (0, 1, 0) towards the
        // box on it.
        if (!body2) return;
        std::swap(body1, body2);
        normal = -normal;
    }
    ContactParams params;
    params.flags = ContactParams::FrictionPyramid | ContactParams::SecondMu;
    params.normal = normal;
    params.mu = 0.8f;
    params.mu2 = 0.8f;
    params.bounce = 0.2f;  // without the bounce flag ODE applies none
    // Rolling applies only against static geometry. The cast relies on PhysBody::create having
    // stored the PhysBody as the ODE body's data, and rollAlong needs the normal already turned.
    if (!body2) rollAlong(*static_cast<const PhysBody*>(dBodyGetData(body1)), params);
    for (int32_t i = 0; i < contact.count; ++i) {
        // The points share everything but position and depth, so one set of parameters serves them
        // all. A null body2 attaches the joint to the static world.
        params.position = contact.points[i];
        params.depth = contact.depths[i];
        dJointAttach(createContactJoint(params), body1, body2);
    }
}

dJointID PhysWorld::createContactJoint(const ContactParams& params) {
    if (!contactGroup_) throw Base::Errors::Simple("Contact joint made without a physics world");
    // Starts zeroed, because ODE reads mu2, the bounce and the first friction direction only where
    // the mode asks for them; they can be filled in below whatever the flags say.
    dContact contact{};
    // The friction pyramid in both directions; this ODE's dContactApprox1 adds rolling friction.
    if (params.flags & ContactParams::FrictionPyramid)
        contact.surface.mode |= dContactApprox1_1 | dContactApprox1_2;
    if (params.flags & ContactParams::SecondMu) contact.surface.mode |= dContactMu2;
    if (params.flags & ContactParams::FrictionDir) contact.surface.mode |= dContactFDir1;
    if (params.flags & ContactParams::Bounce) contact.surface.mode |= dContactBounce;
    contact.surface.mu = params.mu;
    contact.surface.mu2 = params.mu2;
    contact.surface.bounce = params.bounce;
    auto toOde = [](const Vector3& v, dVector3 out) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    };
    toOde(params.position, contact.geom.pos);
    toOde(params.normal, contact.geom.normal);
    contact.geom.depth = params.depth;
    toOde(params.frictionDir, contact.fdir1);
    // The group owns the joint and frees it when the next step empties the group, so the handle
    // must not be kept beyond this step.
    return dJointCreateContact(odeWorld_->id(), contactGroup_, &contact);
}

void PhysWorld::onLocationScene(const Base::RCRef<Base::Event>& event) {
    auto* sceneEvent = dynamic_cast<EventLocScene*>(event.get());
    if (!sceneEvent || !sceneEvent->scene) return;
    // The subscription is to the base class, and the exact class decides here: any other kind of
    // scene event is ignored.
    const Base::ClassInfo* eventClass = event->getClassInfo();
    if (eventClass == EventLocSceneAdd::staticClassInfo())
        addLocationScene(sceneEvent->scene);
    else if (eventClass == EventLocSceneRemove::staticClassInfo())
        removeLocationScene(sceneEvent->scene);
}

void PhysWorld::addLocationScene(const Base::RCRef<Base::Object>& root) {
    // A scene without collidable meshes still gets an entry. Adding the same root again appends to
    // its list, and one removal then takes out all of it.
    std::vector<Base::RCRef<GeomShape>>& shapes = locationScenes()[root];
    for (const LevelSceneMesh& mesh : collectLevelSceneMeshes(*root)) {
        Base::RCRef<GeomBSP> shape(new GeomBSP);
        shape->geometry = mesh.geometry;
        shape->setTransform(mesh.transform);
        // The shape is given no body, which makes it static to bodyOf and onContact.
        scene_->addShape(shape);
        shapes.push_back(shape);
    }
}

void PhysWorld::removeLocationScene(const Base::RCRef<Base::Object>& root) {
    auto entry = locationScenes().find(root);
    // A root that was never added is ignored.
    if (entry == locationScenes().end()) return;
    for (const Base::RCRef<GeomShape>& shape : entry->second) scene_->removeShape(shape);
    locationScenes().erase(entry);
}

/*
 * Ties the life of an ODE body to a registry for its contact events. create builds both and stores
 * the PhysBody as the ODE body's user data, which leads the physics world back from the ODE handle
 * to its owner. sendContact then feeds the registry during the collision pass. The mass and pose
 * methods convert between the game's types and ODE's, and throw while there is no body.
 */
#include "physics/PhysBody.h"

#include "core/base/Errors.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"

#include <cmath>

PhysBody::~PhysBody() {
    destroy();
}

bool PhysBody::addListener(const Base::ClassInfo* eventClass, const Base::EventHandler& handler) {
    return eventRegistry && eventRegistry->addListener(eventClass, handler);
}

bool PhysBody::removeListener(const Base::ClassInfo* eventClass,
                              const Base::EventHandler& handler) {
    return eventRegistry && eventRegistry->removeListener(eventClass, handler);
}

void PhysBody::create(const Base::RCRef<PhysWorld>& world) {
    // The earlier body goes before the world is checked, so a create that throws leaves no body at
    // all.
    destroy();
    if (!world || !world->odeWorld())
        throw Base::Errors::Simple("A physics body needs a created physics world");
    world_ = world->odeWorld();
    body = dBodyCreate(world_->id());
    world_->bodyCreated();
    dBodySetData(body, this);
    eventRegistry = new Base::EventRegistry;
    contactSender = &eventRegistry->getSender(EventPhysCollideContact::staticClassInfo());
}

void PhysBody::destroy() {
    if (!body) return;
    // The ODE body goes while world_ still holds its ODE world: this may be the last reference,
    // and destroying the world first would leave a dead handle here.
    dBodyDestroy(body);
    body = nullptr;
    world_->bodyDestroyed();
    world_.reset();
    contactSender.reset();
    eventRegistry.reset();
}

void PhysBody::requireBody(const char* operation) const {
    if (!body)
        throw Base::Errors::Simple(
            Base::formatString("PhysBody::%s needs a created body", operation));
}

void PhysBody::setMass(float mass, float i11, float i22, float i33, float i12, float i23,
                       float i13) {
    requireBody("setMass");
    dMass parameters;
    dMassSetZero(&parameters);
    // ODE takes the last two terms as I13, I23, so they trade places against this method's own
    // order.
    dMassSetParameters(&parameters, mass, 0, 0, 0, i11, i22, i33, i12, i13, i23);
    // ODE aborts the process on an invalid mass; refuse it here instead.
    if (!dMassCheck(&parameters))
        throw Base::Errors::Simple(Base::formatString(
            "Invalid body mass %g with inertia (%g, %g, %g, %g, %g, %g)", double(mass),
            double(i11), double(i22), double(i33), double(i12), double(i23), double(i13)));
    dBodySetMass(body, &parameters);
}

Vector3 PhysBody::worldToLocal(const Vector3& point) const {
    requireBody("worldToLocal");
    const dReal* origin = dBodyGetPosition(body);
    dVector3 local;
    // The offset from the origin is turned into the body's axes: with an unrotated body at (10, 0,
    // 0), the point (12, 0, 0) gives (2, 0, 0).
    dBodyVectorFromWorld(body, dReal(point.x) - origin[0], dReal(point.y) - origin[1],
                         dReal(point.z) - origin[2], local);
    return {float(local[0]), float(local[1]), float(local[2])};
}

Pose PhysBody::getPose() const {
    requireBody("getPose");
    const dReal* q = dBodyGetQuaternion(body);
    const dReal* p = dBodyGetPosition(body);
    dReal length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    Pose pose;
    pose.rotation = {float(q[0] / length), float(q[1] / length), float(q[2] / length),
                     float(q[3] / length)};
    pose.position = {float(p[0]), float(p[1]), float(p[2])};
    return pose;
}

void PhysBody::setPose(const Pose& pose) {
    requireBody("setPose");
    const Quaternion& q = pose.rotation;
    // ODE keeps w first.
    const dQuaternion rotation = {q.w, q.x, q.y, q.z};
    dBodySetQuaternion(body, rotation);
    dBodySetPosition(body, pose.position.x, pose.position.y, pose.position.z);
}

void PhysBody::stop() {
    requireBody("stop");
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
}

void PhysBody::sendContact(PhysWorld& world, GeomShape* first, GeomShape* second,
                           const GeomContact& contact) {
    // A shape may be linked to a body not yet created, or destroyed since; its contacts are
    // dropped here.
    if (!contactSender) return;
    auto& event = static_cast<EventPhysCollideContact&>(*contactSender->getEvent());
    event.firstShape = first;
    event.secondShape = second;
    event.contact = &contact;
    contactSender->send(&world);
}

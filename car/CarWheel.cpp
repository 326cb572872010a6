/*
 * Runs a wheel as a rigid body hung on the chassis, and replaces ordinary road contacts with a
 * tyre joint. createBody comes first, then attachToChassis, which needs the joint and the step
 * length stored there. In each collision pass the begin event empties the contact slots, contact
 * events keep the deepest tread and side contacts, and the end event turns them into joints. The
 * tread joint takes its friction from the tyre's slip states. The pose methods split the wheel's
 * pose into travel, steering and spin so that it can be moved with the chassis.
 */
#include "car/CarWheel.h"

#include "car/CarChassis.h"
#include "car/CarParams.h"
#include "car/CarSuspension.h"
#include "core/base/Transform.h"
#include "physics/GeomScene.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"

#include <cmath>

BASE_REGISTER_CLASS(CarWheel, "CarWheel", CarModelNode)

float lastWheelWidth = 0.4f;

namespace {

const Base::Name& treadMaterial() {
    static const Base::Name name("mtlCarTire");
    return name;
}

const Base::Name& sideMaterial() {
    static const Base::Name name("mtlCarTireSide");
    return name;
}

// Rotates a direction by the body's orientation; the body's position is not added, so this does
// not convert points.
Vector3 toWorld(dBodyID body, const Vector3& v) {
    dVector3 w;
    dBodyVectorToWorld(body, v.x, v.y, v.z, w);
    return {float(w[0]), float(w[1]), float(w[2])};
}

Vector3 vectorOf(const dReal* v) {
    return {float(v[0]), float(v[1]), float(v[2])};
}

}  // namespace

const ParamTable& CarWheel::paramTable() {
    using namespace CarParams;
    static const ParamTable table("CarWheel", &CarModelNode::paramTable(), {},
                                  {child<&CarWheel::rim>("Rim"), child<&CarWheel::tire>("Tire")});
    return table;
}

// The casts here and in chassisBody are unchecked: the wheel's owner must be a CarSuspension and
// that one's owner a CarChassis.
CarSuspension& CarWheel::axle() const {
    return static_cast<CarSuspension&>(*owner());
}

PhysBody& CarWheel::chassisBody() const {
    return static_cast<CarChassis&>(*axle().owner()).body;
}

void CarWheel::build() {
    inertia = computeInertia();
    radius = computeRadius();
    width = float(tire.width) * 0.001f;
    lastWheelWidth = width;
    body.setMass(computeMass(), inertia, inertia, inertia, 0, 0, 0);
    // The build may run before createBody has made a shape. createBody sets neither axis nor size,
    // so the shape gets them from a build that runs after it.
    if (!shape) return;
    shape->setAxis(Vector3::unitX);
    shape->setDimensions(radius, width / 2);
}

void CarWheel::createBody(const Base::RCRef<PhysWorld>& world) {
    body.create(world);
    physicsStep_ = world->step();
    joint.create(world->odeWorld()).attach(chassisBody().body, body.body);
    shape = new GeomTrimSphere;
    shape->material = treadMaterial();
    shape->sideMaterial = sideMaterial();
    shape->body = &body;
    world->scene()->addShape(shape);
    body.flags = PhysBody::OwnContacts;
    body.user = this;
    world_ = world.get();
    contact.clear();
    world->addListener(EventPhysCollideBeg::staticClassInfo(),
                       Base::EventHandler::of<&CarWheel::onCollideBeg>(this));
    body.addListener(EventPhysCollideContact::staticClassInfo(),
                     Base::EventHandler::of<&CarWheel::onContact>(this));
    world->addListener(EventPhysCollideEnd::staticClassInfo(),
                       Base::EventHandler::of<&CarWheel::onCollideEnd>(this));
}

void CarWheel::destroyBody() {
    // A null world_ means nothing is registered, so a second call skips this block. The pointer
    // does not keep the world alive: the world must still exist here. Each handler names the same
    // method and object as in createBody.
    if (world_) {
        world_->removeListener(EventPhysCollideBeg::staticClassInfo(),
                               Base::EventHandler::of<&CarWheel::onCollideBeg>(this));
        body.removeListener(EventPhysCollideContact::staticClassInfo(),
                            Base::EventHandler::of<&CarWheel::onContact>(this));
        world_->removeListener(EventPhysCollideEnd::staticClassInfo(),
                               Base::EventHandler::of<&CarWheel::onCollideEnd>(this));
        world_->scene()->removeShape(shape);
        world_ = nullptr;
    }
    shape = nullptr;
    contact.clear();
    joint.release();
    body.destroy();
}

void CarWheel::onCollideBeg(Base::RCRef<Base::Event>&) {
    contact.clear();
    // The tyre collides where the body stands now.
    shape->setTransform(Transform::fromPose(body.getPose()));
}

void CarWheel::onContact(Base::RCRef<Base::Event>& event) {
    const auto& e = static_cast<const EventPhysCollideContact&>(*event);
    sortContact(e.firstShape, e.secondShape, *e.contact);
}

void CarWheel::sortContact(GeomShape* first, GeomShape* second, const GeomContact& touch) {
    // The pair comes in the collider's order; the tyre may be either shape.
    GeomShape* other = first->body == &body ? second : first;
    if (other->getType() != GeomTypeBSP) {
        world_->addContactJoints(first, second, touch);
        return;
    }
    // The collider meets the tyre's whole sphere. What it touches beyond the tyre's width, such
    // as a kerb's edge beside the wheel, the tyre does not reach: taken, it would lift the wheel
    // off the road and drag it, and the car would pull towards the kerb or a wall.
    const Vector3 axle = toWorld(body.body, joint->axis2);
    // The product is the contact's offset from the wheel's centre along the axle. Radius 0.3,
    // depth 0.01 and a dot product of 0.5 give 0.145, which a tyre 0.2 wide drops and one 0.3 wide
    // keeps.
    if (std::fabs((radius - touch.depth) * touch.normal.dot(axle)) > width / 2) return;
    if (touch.count == 1 && touch.materialA == treadMaterial()) {
        // The tread is the part of the tyre within 45 degrees of the chassis' down direction.
        const Vector3 up = toWorld(chassisBody().body, Vector3{0, 1, 0});
        const Vector3 d = touch.points[0] - vectorOf(dBodyGetPosition(body.body));
        const float height = d.dot(up);
        // Compares squares to avoid a root, so the sign needs its own test, or contacts above the
        // centre would pass too. With d 0.3 long, a height of -0.25 is tread (0.0625 > 0.045) and
        // -0.2 is side (0.04).
        if (height < 0 && height * height > 0.5f * d.dot(d)) {
            // A shallower tread contact is dropped, not passed on as a side contact.
            if (touch.depth > contact.tread.depth) contact.tread = touch;
            return;
        }
    }
    if (touch.depth > contact.side.depth) contact.side = touch;
}

void CarWheel::onCollideEnd(Base::RCRef<Base::Event>&) {
    // A depth of 0 or more marks a filled slot. Both slots can be filled in the same pass, and
    // then both make joints.
    if (contact.tread.depth >= 0) makeTireJoint();
    if (contact.side.depth >= 0) world_->addContactJoints(shape.get(), nullptr, contact.side);
}

void CarWheel::makeTireJoint() {
    const Vector3 centre = vectorOf(dBodyGetPosition(body.body));
    const Vector3 axle = toWorld(body.body, joint->axis2);
    const Vector3 n = contact.tread.normal;
    const Vector3 p = contact.tread.points[0];
    // Not normalised: t1 shortens as the axle tilts towards the normal, to about 0.985 at 10
    // degrees. t2 is the axle's projection onto the ground plane.
    contact.t1 = axle.cross(n);
    contact.t2 = n.cross(contact.t1);
    contact.n = n;
    contact.point = p;
    contact.inContact = true;

    const Vector3 r = p - centre;
    const float along = r.dot(axle);
    // The contact's distance from the axle line, not from the centre. The max keeps rounding from
    // putting a negative number under the root.
    const float effectiveRadius = std::sqrt(std::max(r.dot(r) - along * along, 0.0f));
    dVector3 pointVelocity;
    dBodyGetPointVel(body.body, p.x, p.y, p.z, pointVelocity);
    const Vector3 v = vectorOf(pointVelocity);
    contact.vx = v.dot(contact.t1);
    contact.vy = v.dot(contact.t2);
    // The contact point's velocity already contains the spin, so adding spin times radius back
    // leaves the hub's speed. Rolling freely at 30 m/s with radius 0.3 and spin 100, vx is 0 and
    // this is 30.
    contact.rollingSpeed = contact.vx + joint->getSpinRate() * effectiveRadius;
    contact.slipLong = std::fabs(tire.slipLong);

    const CarTire::Friction friction = tire.computeFriction();
    CarTireJoint& tireJoint = contact.tireJoint.create(world_->odeWorld());
    tireJoint.t1 = contact.t1;
    tireJoint.t2 = contact.t2;
    tireJoint.n = n;
    tireJoint.point = p;
    tireJoint.depth = contact.tread.depth;
    tireJoint.trail = friction.trail;
    // The limits are signed against the slip, but the joint bounds each row by plus and minus mu,
    // so it needs the magnitude. A limit of 0 adds no row.
    tireJoint.muLong = std::fabs(friction.longLimit);
    tireJoint.muLat = std::fabs(friction.latLimit);
    tireJoint.muRoll = tire.frictRoll;
    dJointAttach(&tireJoint, body.body, nullptr);
    // The world step writes the joint's forces here, so the storage must outlive the step.
    dJointSetFeedback(&tireJoint, &contact.feedback);
}

void CarWheel::attachToChassis(const Pose& chassisPose, const Vector3& anchor1,
                               const Vector3& anchor2, const Vector3& axis1, const Vector3& axis2,
                               const Vector3& travelDirection, float preload) {
    // The body must be placed before the joint is laid out, because setAnchor takes the wheel's
    // position as it is now.
    body.setPose(Pose::compose(chassisPose, {{}, anchor1}));
    hubAnchor = anchor1;
    joint->setAnchor(anchor2);
    joint->setAxis1(axis1);
    joint->setAxis2(axis2);
    joint->setTravelAxis(travelDirection);
    joint->preload = preload;
    const CarSuspension& parameters = axle();
    JointStop& stop = joint->travelStop;
    // Travel is positive in compression, so rebound is the negative end: limits of 0.1 and 0.08
    // allow -0.1 to 0.08.
    stop.low = -parameters.reboundStopLimit;
    stop.high = parameters.bumpStopLimit;
    stop.bounceLow = parameters.reboundStopBounce;
    stop.bounceHigh = parameters.bumpStopBounce;
    joint->setSpringDamper(parameters.suspSpring, parameters.suspBumpDamping, physicsStep_);
}

Quaternion CarWheel::getSteerRotation() const {
    return Quaternion::fromAxisAngle(joint->axis1, joint->getSteerAngle()).normalized();
}

Pose CarWheel::steeredHub(const Pose& chassisPose) const {
    const Vector3 hub = hubAnchor + joint->travelDirection * joint->getTravel();
    return Pose::compose(Pose::compose(chassisPose, {{}, hub}), {getSteerRotation(), {}});
}

// Cancels the chassis pose, travel and steering out of the body's pose, read at the chassis body's
// current pose.
Pose CarWheel::getSpinPose() const {
    return Pose::compose(Pose::inverse(steeredHub(chassisBody().getPose())), body.getPose());
}

void CarWheel::placeOnChassis(const Pose& chassisPose) {
    // Call this before the chassis body itself moves. Once it stands at chassisPose, the two hub
    // poses cancel and the wheel stays where it was. Both factors are computed before setPose
    // changes the body.
    body.setPose(Pose::compose(steeredHub(chassisPose), getSpinPose()));
}

void CarWheel::addDriveTorque(float torque) {
    if (!body.body || !joint) return;
    dVector3 axle;
    const Vector3& a = joint->axis2;
    dBodyVectorToWorld(body.body, a.x, a.y, a.z, axle);
    // ODE clears accumulated torques after a step, so a lasting drive torque has to be added again
    // for each one.
    dBodyAddTorque(body.body, axle[0] * torque, axle[1] * torque, axle[2] * torque);
}

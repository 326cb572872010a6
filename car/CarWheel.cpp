#include "car/CarWheel.h"

#include "car/CarChassis.h"
#include "car/CarParams.h"
#include "car/CarSuspension.h"
#include "physics/PhysWorld.h"

BASE_REGISTER_CLASS(CarWheel, "CarWheel", CarModelNode)

const ParamTable& CarWheel::paramTable() {
    using namespace CarParams;
    static const ParamTable table("CarWheel", &CarModelNode::paramTable(), {},
                                  {child<&CarWheel::rim>("Rim"), child<&CarWheel::tire>("Tire")});
    return table;
}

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
    body.setMass(computeMass(), inertia, inertia, inertia, 0, 0, 0);
}

void CarWheel::createBody(const Base::RCRef<PhysWorld>& world) {
    body.create(world);
    physicsStep_ = world->step();
    joint.create(world->odeWorld()).attach(chassisBody().body, body.body);
}

void CarWheel::destroyBody() {
    joint.release();
    body.destroy();
}

void CarWheel::attachToChassis(const Pose& chassisPose, const Vector3& anchor1,
                               const Vector3& anchor2, const Vector3& axis1, const Vector3& axis2,
                               const Vector3& travelDirection, float preload) {
    body.setPose(Pose::compose(chassisPose, {{}, anchor1}));
    hubAnchor = anchor1;
    joint->setAnchor(anchor2);
    joint->setAxis1(axis1);
    joint->setAxis2(axis2);
    joint->setTravelAxis(travelDirection);
    joint->preload = preload;
    const CarSuspension& parameters = axle();
    JointStop& stop = joint->travelStop;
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

Pose CarWheel::getSpinPose() const {
    return Pose::compose(Pose::inverse(steeredHub(chassisBody().getPose())), body.getPose());
}

void CarWheel::placeOnChassis(const Pose& chassisPose) {
    body.setPose(Pose::compose(steeredHub(chassisPose), getSpinPose()));
}

void CarWheel::addDriveTorque(float torque) {
    if (!body.body || !joint) return;
    dVector3 axle;
    const Vector3& a = joint->axis2;
    dBodyVectorToWorld(body.body, a.x, a.y, a.z, axle);
    dBodyAddTorque(body.body, axle[0] * torque, axle[1] * torque, axle[2] * torque);
}

/*
 * Lays out the two wheels of an axle and sets their joints' springs, brakes and steering for each
 * world step. The wheel bodies and joints must exist before build, which hangs the wheels on the
 * chassis and sets the steering stops. Each step then runs the common part first and the front or
 * rear part on top of it. The settings made here reach the physics as fields that
 * CarSuspensionJoint reads when ODE asks for its rows, while the anti-roll bar acts through direct
 * forces.
 */
#include "car/CarSuspension.h"

#include "car/CarChassis.h"
#include "car/CarParams.h"
#include "car/ICarControls.h"
#include "physics/PhysWorld.h"

#include <cmath>
#include <numbers>

BASE_REGISTER_CLASS(CarSuspension, "CarSuspension", CarModelNode)
BASE_REGISTER_CLASS(CarSuspFront, "CarSuspFront", CarSuspension)
BASE_REGISTER_CLASS(CarSuspRear, "CarSuspRear", CarSuspension)

namespace {

constexpr float degreesToRadians = 0.0174533f;
constexpr float pi = std::numbers::pi_v<float>;

void addForceAt(dBodyID body, const Vector3& force, const Vector3& point) {
    dBodyAddForceAtPos(body, force.x, force.y, force.z, point.x, point.y, point.z);
}

}  // namespace

const ParamTable& CarSuspension::paramTable() {
    using namespace CarParams;
    using S = CarSuspension;
    static const ParamTable table(
        "CarSuspension", &CarModelNode::paramTable(),
        {param<&S::bumpStopLimit>("BumpStopLimit"), param<&S::bumpStopBounce>("BumpStopBounce"),
         param<&S::reboundStopLimit>("ReboundStopLimit"),
         param<&S::reboundStopBounce>("ReboundStopBounce"),
         param<&S::suspBumpDamping>("SuspBumpDamping"),
         param<&S::suspReboundDamping>("SuspReboundDamping"), param<&S::suspSpring>("SuspSpring"),
         param<&S::swayBarSpring>("SwayBarSpring"), param<&S::brakeTorque>("BrakeTorque"),
         param<&S::brakeFactor>("BrakeFactor"), param<&S::antiPitch>("AntiPitch"),
         param<&S::antiRoll>("AntiRoll"), param<&S::biasHeight>("BiasHeight"),
         param<&S::toeAngle>("ToeAngle"), param<&S::camberAngle>("CamberAngle")},
        {child<&S::wheelLeft>("WheelLeft"), child<&S::wheelRight>("WheelRight")});
    return table;
}

const ParamTable& CarSuspFront::paramTable() {
    using namespace CarParams;
    using S = CarSuspFront;
    static const ParamTable table(
        "CarSuspFront", &CarSuspension::paramTable(),
        {param<&S::lockAngle>("LockAngle"), param<&S::ackerman>("Ackerman"),
         param<&S::casterAngle>("CasterAngle"), param<&S::kingpinAngle>("KingpinAngle"),
         param<&S::kingpinOffset>("KingpinOffset"), param<&S::steerTorque>("SteerTorque", 1000),
         param<&S::steerVelocity>("SteerVelocity", 720)},
        {});
    return table;
}

CarChassis& CarSuspension::chassis() const {
    // The cast is unchecked, so an axle may only be owned by a CarChassis.
    return static_cast<CarChassis&>(*owner());
}

void CarSuspension::attachWheels(float z, const Vector3& steeringAxis, float pitch) {
    const Pose pose = chassis().body.getPose();
    for (float side : {1.0f, -1.0f}) {
        // The right wheel lies at positive x: a track of 1.6 m puts the anchors at x 0.8 and -0.8.
        // The same point serves as both anchor arguments.
        const Vector3 anchor{side * track / 2, biasHeight + hubHeight, z};
        CarWheel& wheel = side > 0 ? wheelRight : wheelLeft;
        wheel.attachToChassis(pose, anchor, anchor, steeringAxis, Vector3::unitX,
                              {side * antiRoll, 1, pitch}, staticDeflection);
    }
}

void CarSuspension::step(const ICarControls& controls, float, float dt) {
    // Assigned afresh from the input each step, so braking ends as soon as the input does.
    // brakeShare must already hold this step's value from the chassis.
    const float brake = controls.getBrake() * brakeShare * brakeTorque * brakeFactor;
    for (CarWheel* wheel : {&wheelLeft, &wheelRight}) {
        CarSuspensionJoint& joint = *wheel->joint;
        joint.brake.maxTorque = brake;
        // Compression and rebound are damped apart.
        const float damping = joint.getTravelRate() >= 0 ? suspBumpDamping : suspReboundDamping;
        joint.setSpringDamper(suspSpring, damping, dt);
        const CarWheelContact& contact = wheel->contact;
        // Without contact the tyre is left as it was, since there are no current contact speeds to
        // relax towards.
        if (contact.inContact)
            wheel->tire.relax(contact.vx, contact.vy, contact.rollingSpeed, dt);
    }
    applyAntiRoll();
}

void CarSuspension::applyAntiRoll() {
    // A left travel of 0.05 m against 0.02 m on the right, with a bar of 20000 N/m, gives 600 N.
    const float force = (wheelLeft.getTravel() - wheelRight.getTravel()) * swayBarSpring;
    if (force == 0) return;
    // The bar pushes the more compressed side's wheel down and the chassis above it up, and the
    // other side the other way.
    const dBodyID chassisBody = chassis().body.body;
    const CarSuspensionJoint& left = *wheelLeft.joint;
    const CarSuspensionJoint& right = *wheelRight.joint;
    const Vector3 leftAxis = left.getTravelAxis(), rightAxis = right.getTravelAxis();
    // Each wheel force has an equal and opposite one on the chassis along the same axis, so the
    // bar adds no net force to the car.
    addForceAt(wheelLeft.body.body, leftAxis * -force, left.getAnchor2());
    addForceAt(chassisBody, leftAxis * force, left.getAnchor1());
    addForceAt(wheelRight.body.body, rightAxis * force, right.getAnchor2());
    addForceAt(chassisBody, rightAxis * -force, right.getAnchor1());
}

void CarSuspFront::createBodies(const Base::RCRef<PhysWorld>& world) {
    wheelLeft.createBody(world);
    wheelRight.createBody(world);
    // Made after both wheel bodies, because it needs their suspension joints and attaches to the
    // bodies themselves. The left wheel must be body 1 to match jointA.
    CarSteeringJoint& joint = steeringJoint.create(world->odeWorld());
    joint.jointA = wheelLeft.joint.get();
    joint.jointB = wheelRight.joint.get();
    dJointAttach(&joint, wheelLeft.body.body, wheelRight.body.body);
}

void CarSuspFront::build() {
    // A caster of 5 degrees gives a z of about -0.087 before normalizing, which leans the top of
    // the axis back.
    const Vector3 steeringAxis =
        Vector3{0, 1, -std::tan(casterAngle * degreesToRadians)}.normalized();
    attachWheels(axleDistance, steeringAxis, antiPitch);
    // A lock of 30 degrees with a factor of 1.2 stops the inner wheel at 36 degrees. The outer
    // side is left open to pi, as the steering joint already holds that wheel to the smaller
    // angle.
    const float lock = lockAngle * degreesToRadians * ackerman;
    JointStop& left = wheelLeft.joint->steering.stop;
    left.low = -lock;
    left.high = pi;
    JointStop& right = wheelRight.joint->steering.stop;
    right.low = -pi;
    right.high = lock;
}

void CarSuspFront::step(const ICarControls& controls, float time, float dt) {
    CarSuspension::step(controls, time, dt);
    const float target = controls.getSteer() * lockAngle * degreesToRadians;
    // Turns an angle error into a speed: 720 degrees per second over a lock of 30 gives 24 per
    // second, so an error of the whole lock asks for the full steerVelocity. The lock angle must
    // not be zero.
    const float gain = steerVelocity / lockAngle;
    CarSuspensionJoint& left = *wheelLeft.joint;
    CarSuspensionJoint& right = *wheelRight.joint;
    // The side is chosen by where the wheels stand now, not by the input, so the motor changes
    // over as they pass straight ahead.
    const float leftAngle = left.getSteerAngle();
    // The wheel on the outside of the turn follows the input; the inner one turns further.
    if (leftAngle >= 0) {
        left.steering.velocity = (target - leftAngle) * gain;
        left.steering.maxTorque = steerTorque;
        // Zero torque switches this wheel's motor off; with both running, the two motors would
        // work against the coupling.
        right.steering.maxTorque = 0;
        // The joint keeps ratioA x left equal to ratioB x right, so with a factor of 1.2 a left
        // angle of 0.10 rad brings the right wheel to 0.12.
        steeringJoint->ratioA = ackerman;
        steeringJoint->ratioB = 1;
    } else {
        right.steering.velocity = (target - right.getSteerAngle()) * gain;
        right.steering.maxTorque = steerTorque;
        left.steering.maxTorque = 0;
        steeringJoint->ratioA = 1;
        steeringJoint->ratioB = ackerman;
    }
}

const ParamTable& CarSuspRear::paramTable() {
    using namespace CarParams;
    static const ParamTable table("CarSuspRear", &CarSuspension::paramTable(),
                                  {param<&CarSuspRear::handBrakeTorque>("HandBrakeTorque")}, {});
    return table;
}

void CarSuspRear::build() {
    // The rear axle mirrors the front: it lies behind the origin, and its anti-pitch lean is
    // reversed.
    attachWheels(-axleDistance, Vector3::unitY, -antiPitch);
    for (CarWheel* wheel : {&wheelLeft, &wheelRight}) {
        JointStop& stop = wheel->joint->steering.stop;
        // Equal limits make the stop hold from both sides, so the wheels cannot steer.
        stop.low = stop.high = 0;
    }
}

void CarSuspRear::step(const ICarControls& controls, float time, float dt) {
    CarSuspension::step(controls, time, dt);
    const float handBrake = controls.getHandBrake() * handBrakeTorque;
    // Added after the common step, which assigns maxTorque; in the other order the hand brake
    // would be overwritten.
    for (CarWheel* wheel : {&wheelLeft, &wheelRight}) wheel->joint->brake.maxTorque += handBrake;
}

#include "car/CarChassis.h"

#include "car/CarModel.h"
#include "car/CarParams.h"
#include "core/base/Matrix3.h"
#include "core/base/RotationOrder.h"
#include "physics/GeomShape.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"

#include <algorithm>

BASE_REGISTER_CLASS(CarChassis, "CarChassis", CarModelNode)

namespace {

constexpr float degreesToRadians = 0.0174533f;
// Half of g: an axle's load rests on its two springs.
constexpr float halfGravity = 4.905f;

}  // namespace

const ParamTable& CarChassis::paramTable() {
    using namespace CarParams;
    using C = CarChassis;
    static const ParamTable table(
        "CarChassis", &CarModelNode::paramTable(),
        {param<&C::mass>("Mass"), param<&C::inertia>("Inertia"),
         param<&C::inertiaAngle>("InertiaAngle"), param<&C::aeroRefWindVel>("AeroRefWindVel", 1),
         param<&C::aeroDriftForce>("AeroDriftForce"), param<&C::aeroLiftForce>("AeroLiftForce"),
         param<&C::aeroDragForce>("AeroDragForce"), param<&C::aeroPitchTorque>("AeroPitchTorque"),
         param<&C::aeroYawTorque>("AeroYawTorque"), param<&C::aeroRollTorque>("AeroRollTorque")},
        {child<&C::suspFront>("SuspFront"), child<&C::suspRear>("SuspRear")});
    return table;
}

std::array<CarWheel*, 4> CarChassis::wheels() {
    return {&suspFront.wheelLeft, &suspFront.wheelRight, &suspRear.wheelLeft, &suspRear.wheelRight};
}

float CarChassis::frontLeverPoint() const {
    return suspFront.axleDistance - suspFront.hubHeight * suspFront.antiPitch;
}

float CarChassis::rearLeverPoint() const {
    return -suspRear.axleDistance + suspRear.hubHeight * suspRear.antiPitch;
}

void CarChassis::build() {
    // The principal moments turned by R = Ry(a1) Rx(a0) Rz(a2); the matrix below is R for row
    // vectors, that is R transposed, so the tensor R D R^T is its transpose times D times it.
    const Matrix3 turn =
        eulerToMatrix(RotationOrder::ZXY, inertiaAngle[0] * degreesToRadians,
                      inertiaAngle[1] * degreesToRadians, inertiaAngle[2] * degreesToRadians);
    Matrix3 moments = Matrix3::zero;
    for (int i = 0; i < 3; ++i) moments.m[i][i] = inertia[i];
    const Matrix3 tensor = turn.transposed() * moments * turn;
    body.setMass(mass, tensor.m[0][0], tensor.m[1][1], tensor.m[2][2], tensor.m[0][1],
                 tensor.m[1][2], tensor.m[0][2]);

    const float front = frontLeverPoint();
    const float rear = rearLeverPoint();
    suspFront.loadShare = rear / (rear - front);
    suspRear.loadShare = front / (front - rear);
    for (CarSuspension* axle :
         {static_cast<CarSuspension*>(&suspFront), static_cast<CarSuspension*>(&suspRear)})
        axle->staticDeflection = axle->loadShare / axle->suspSpring * mass * halfGravity;
}

void CarChassis::createBodies(const Base::RCRef<PhysWorld>& world) {
    body.create(world);
    suspFront.createBodies(world);
    suspRear.wheelLeft.createBody(world);
    suspRear.wheelRight.createBody(world);
    body.addListener(EventPhysCollideContact::staticClassInfo(),
                     Base::EventHandler::of<&CarChassis::onContact>(this));
}

void CarChassis::destroyBodies() {
    for (CarWheel* wheel : wheels()) wheel->destroyBody();
    body.removeListener(EventPhysCollideContact::staticClassInfo(),
                        Base::EventHandler::of<&CarChassis::onContact>(this));
    body.destroy();
}

void CarChassis::setPose(const Pose& pose) {
    // The wheels measure their places on the chassis where it stands before it moves.
    for (CarWheel* wheel : wheels()) wheel->placeOnChassis(pose);
    body.setPose(pose);
    // A car put somewhere (the start after a tow, a station, back on the road) stands there
    // rather than driving on at the speed it had where it was taken from.
    body.stop();
    for (CarWheel* wheel : wheels()) wheel->body.stop();
}

void CarChassis::onContact(Base::RCRef<Base::Event>& event) {
    const auto& contact = static_cast<const EventPhysCollideContact&>(*event);
    auto* model = static_cast<CarModel*>(owner());
    if (!model || !model->listener) return;
    // The event names the pair in the collider's order; the chassis' own shape may be either.
    GeomShape* own = contact.firstShape;
    GeomShape* other = contact.secondShape;
    if (own->body != &body) std::swap(own, other);
    model->listener->onImpact(own->body, other->body, *contact.contact);
}

void CarChassis::step(const ICarControls& controls, float time, float dt) {
    distributeBrakes();
    suspFront.step(controls, time, dt);
    suspRear.step(controls, time, dt);
    applyAerodynamics();
}

void CarChassis::distributeBrakes() {
    // Rear travel shifts braking between the axles: a car squatting at the back brakes more
    // with its rear wheels.
    const float travel = (suspRear.wheelLeft.getTravel() + suspRear.wheelRight.getTravel()) / 2;
    const float shift = suspRear.suspSpring * travel / (mass * halfGravity * suspRear.loadShare);
    suspFront.brakeShare = 1 - shift;
    suspRear.brakeShare = 1 + shift;
}

void CarChassis::applyAerodynamics() {
    const dReal* world = dBodyGetLinearVel(body.body);
    dVector3 local;
    dBodyVectorFromWorld(body.body, world[0], world[1], world[2], local);
    const float vx = float(local[0]), vz = float(local[2]);
    const float scale = 1 / aeroRefWindVel;
    // Driving backwards makes no drag, lift or pitch; the side terms are odd in vx.
    const float ahead = scale * std::max(vz, 0.0f);
    const float q = ahead * ahead;
    const float side = scale * vx;
    const float r = float((vx > 0) - (vx < 0)) * side * side;
    dBodyAddRelForce(body.body, -aeroDriftForce * r, aeroLiftForce * q, -aeroDragForce * q);
    dBodyAddRelTorque(body.body, -aeroPitchTorque * q, -aeroYawTorque * r, aeroRollTorque * r);
}

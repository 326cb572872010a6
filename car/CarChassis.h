#pragma once

#include "car/CarModelNode.h"
#include "car/CarSuspension.h"
#include "car/CarWing.h"
#include "core/base/Event.h"
#include "core/base/Pose.h"
#include "core/base/RCObject.h"
#include "physics/PhysBody.h"

#include <array>

class ICarControls;
class PhysWorld;

// The car's body: its rigid body with mass and inertia, the aerodynamic forces on it, its two
// axles and how the car's weight and braking are shared between them.
class CarChassis : public CarModelNode {
    BASE_OBJECT(CarChassis)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarChassis; }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // Mass and inertia of the body, the axles' load shares and static spring deflections. Runs
    // in a world, before the axles' builds.
    void build() override;

    // The chassis body, then the front wheels, then the rear left and rear right wheels.
    void createBodies(const Base::RCRef<PhysWorld>& world);
    void destroyBodies();
    // Moves the car, its wheels with it.
    void setPose(const Pose& pose);
    // Reports a contact of the chassis body to the model's listener.
    void onContact(Base::RCRef<Base::Event>& event);
    // After every world step: brake shares, the front and the rear axle, then aerodynamics. Its
    // forces and joint settings act in the next step.
    void step(const ICarControls& controls, float time, float dt);

    // Front left, front right, rear left, rear right.
    std::array<CarWheel*, 4> wheels();
    // Where each axle's travel line meets the height of the chassis origin, along z: the
    // levers of the axles' load shares.
    float frontLeverPoint() const;
    float rearLeverPoint() const;

    float mass = 0;              // kg
    float inertia[3] = {};       // principal moments about x, y, z, kg m²
    float inertiaAngle[3] = {};  // the principal axes' rotation, degrees
    float aeroRefWindVel = 0;    // m/s at which the values below hold
    float aeroDriftForce = 0;    // N
    float aeroLiftForce = 0;     // N, negative for downforce
    float aeroDragForce = 0;     // N
    float aeroPitchTorque = 0;   // N m
    float aeroYawTorque = 0;     // N m
    float aeroRollTorque = 0;    // N m

    Embedded<CarWing> wings[3];
    Embedded<CarSuspFront> suspFront;
    Embedded<CarSuspRear> suspRear;

    float wheelbase = 0;  // m, written by the owner
    PhysBody body;

private:
    void distributeBrakes();
    void applyAerodynamics();
};

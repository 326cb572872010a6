#pragma once

#include "car/CarModelNode.h"
#include "car/CarSteeringJoint.h"
#include "car/CarWheel.h"
#include "core/base/RCObject.h"
#include "physics/CustomJoint.h"

class CarChassis;
class ICarControls;
class PhysWorld;

// An axle: its two wheels, the parameters of their springs, dampers, stops and brakes, the
// geometry the owner measures on the car, and the static values the chassis derives from both.
class CarSuspension : public CarModelNode {
    BASE_OBJECT(CarSuspension)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarSuspension; }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // After every world step: brakes, spring damping by the travel's direction, anti-roll bar.
    virtual void step(const ICarControls& controls, float time, float dt);

    float bumpStopLimit = 0;  // m
    float bumpStopBounce = 0;
    float reboundStopLimit = 0;  // m
    float reboundStopBounce = 0;
    float suspBumpDamping = 0;     // N s/m
    float suspReboundDamping = 0;  // N s/m
    float suspSpring = 0;          // N/m
    float swayBarSpring = 0;       // N/m
    float brakeTorque = 0;         // N m
    float brakeFactor = 0;
    float antiPitch = 0;
    float antiRoll = 0;
    float biasHeight = 0;  // m
    float toeAngle = 0;
    float camberAngle = 0;

    Embedded<CarWheel> wheelLeft;
    Embedded<CarWheel> wheelRight;

    // Written by the chassis build.
    float staticDeflection = 0;  // m, of each spring under the car's weight
    float loadShare = 0;         // of the car's weight on this axle
    // Written by the owner before the model is created in a world.
    float track = 0;         // m between the wheel points
    float hubHeight = 0;     // m above the chassis origin
    float axleDistance = 0;  // m from the chassis origin along z, positive for both axles
    // Written by the chassis step.
    float brakeShare = 0;

protected:
    CarChassis& chassis() const;
    // Hangs the right wheel, then the left, at the ends of the axle, BiasHeight above the hub
    // height and at z along the chassis as it is placed now, each preloaded by the static
    // deflection; the travel direction leans out by AntiRoll and along z by pitch.
    void attachWheels(float z, const Vector3& steeringAxis, float pitch);

private:
    void applyAntiRoll();
};

class CarSuspFront : public CarSuspension {
    BASE_OBJECT(CarSuspFront)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarSuspFront; }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // The two wheel bodies, left first, and a new steering joint between them.
    void createBodies(const Base::RCRef<PhysWorld>& world);
    // Lays out both wheels about the steering axis leaning back by the caster angle; each wheel
    // stops at LockAngle x Ackerman turning towards its own side, when it is the inner wheel.
    void build() override;
    // The common step, then the steering: one wheel is driven to the steering input's angle and
    // the steering joint turns the other by the Ackermann factor.
    void step(const ICarControls& controls, float time, float dt) override;

    float lockAngle = 0;  // degrees
    float ackerman = 0;
    float casterAngle = 0;  // degrees
    float kingpinAngle = 0;
    float kingpinOffset = 0;
    float steerTorque = 0;    // N m
    float steerVelocity = 0;  // degrees per second

    JointHandle<CarSteeringJoint> steeringJoint;
};

class CarSuspRear : public CarSuspension {
    BASE_OBJECT(CarSuspRear)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarSuspRear; }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // Lays out both wheels about a vertical steering axis held straight.
    void build() override;
    // The common step, then the hand brake on both wheels.
    void step(const ICarControls& controls, float time, float dt) override;

    float handBrakeTorque = 0;  // N m
};

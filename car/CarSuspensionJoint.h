#pragma once

#include "core/base/Vector3.h"
#include "physics/CustomJoint.h"

#include <cfloat>
#include <cstdint>

// A stop on one measure of a joint: its range, and how hard and how bouncy each end is.
struct JointStop {
    float low = -FLT_MAX, high = FLT_MAX;
    float bounceLow = 0, bounceHigh = 0;
    float erpLow = 0, erpHigh = 0;
    float cfmLow = 0, cfmHigh = 0;
    // Found before every step: 0 free, 1 at the low end, 2 at the high end; and how far past.
    int32_t state = 0;
    float error = 0;

    void setStiffness(float erp, float cfm);
    // The state and error for the measure's value.
    void test(float value);
    // Bounds, softness and correction of the row that holds the measure at the end reached;
    // returns the correction.
    dReal setRow(JointRows& rows, int row, dReal fps) const;
};

// Holds a wheel (body 2) on the chassis (body 1): the wheel's anchor slides along the travel
// direction on a spring with a damper, between travel stops; the wheel turns about the steering
// axis on the chassis, driven by the steering motor within its stops, and spins about its axle,
// braked by the brake motor.
//
// The world step takes at most six rows from one joint and this one can ask for seven, so the rows
// that come and go (brake, steering, travel stop) are a second ODE joint on the same bodies, owned
// by this one and destroyed with it.
class CarSuspensionJoint final : public CustomJoint {
public:
    // The steering motor and the stops of the steering angle.
    struct Steering {
        float velocity = 0;  // rad/s
        float maxTorque = 0;
        float cfm = 0;
        // Shares of the torque when powered away from the low and the high stop.
        float factorLow = 1, factorHigh = 1;
        JointStop stop;
    };
    // Brakes the wheel's spin relative to the chassis.
    struct Brake {
        float velocity = 0;  // target relative spin, rad/s
        float maxTorque = 0;
        float cfm = 0;
    };

    explicit CarSuspensionJoint(dWorldID world);
    ~CarSuspensionJoint() override;

    // Both ODE joints, chassis first.
    void attach(dBodyID chassis, dBodyID wheel);

    // A chassis point that the wheel holds where it is now.
    void setAnchor(const Vector3& anchor);
    // The steering axis on the chassis.
    void setAxis1(const Vector3& axis);
    // The wheel's axle.
    void setAxis2(const Vector3& axis);
    // The travel direction on the chassis; its length scales the travel.
    void setTravelAxis(const Vector3& direction);
    // The spring rate and damping of the travel row in a world of the given step.
    void setSpringDamper(float spring, float damping, float step);

    // Anchor displacement along the travel direction, positive when the spring is compressed.
    float getTravel() const;
    float getTravelRate() const;
    // The wheel's turn about the steering axis since the axes were set, positive turning right
    // about an upward axis.
    float getSteerAngle() const;
    // The wheel's spin about its axle relative to the chassis.
    float getSpinRate() const;
    // The travel direction in world coordinates, not normalised.
    Vector3 getTravelAxis() const;
    // The anchor on the chassis and on the wheel, in world coordinates.
    Vector3 getAnchor1() const;
    Vector3 getAnchor2() const;
    // The direction along which the steering rows measure and drive the steering angle.
    Vector3 getSteerDirection() const;

    // The four rows always present: travel spring, anchor across the travel twice, axis angle.
    void getInfo1(Info1* info) override;
    void getInfo2(dReal fps, dReal erp, int rowskip, dReal* J1, dReal* J2, int pairskip,
                  dReal* pairRhsCfm, dReal* pairLoHi, int* findex) override;
    void getSureMaxInfo(SureMaxInfo* info) override { info->max_m = 4; }
    dsizeint size() const override { return sizeof(*this); }

    // The second ODE joint: brake, steering and travel stop rows, zero to three of them.
    dxJoint* motorJoint() const;

    Vector3 anchor1;                 // on the chassis
    Vector3 anchor2;                 // on the wheel
    Vector3 axis1 = Vector3::unitY;  // steering axis, on the chassis
    Vector3 axis2 = Vector3::unitX;  // wheel axle, on the wheel
    // Cosine and sine of the angle between the axes when they were set.
    float c0 = 0, s0 = 0;
    // Chassis directions from which the steering angle is measured.
    Vector3 ref1 = Vector3::unitY, ref2 = Vector3::unitX;
    float suspensionErp = 0, suspensionCfm = 0;
    Vector3 travelDirection = Vector3::unitY;  // on the chassis, not normalised
    // Unit directions across the travel, on the chassis.
    Vector3 travelP = Vector3::unitZ, travelQ = Vector3::unitX;
    Vector3 scaledDirection = Vector3::unitY;  // travel direction over its squared length
    float preload = 0;                         // m of spring compression at zero travel
    Steering steering;
    Brake brake;
    JointStop travelStop;

private:
    class Motors;

    // The rows of the second joint.
    void getMotorInfo1(Info1* info);
    void getMotorInfo2(dReal fps, JointRows& rows);

    // The axes in world coordinates.
    Vector3 worldAxis1() const;
    Vector3 worldAxis2() const;
    void computeAxisAngle();
    void computeReferenceVectors();

    Motors* motors_;
};

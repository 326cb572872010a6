#pragma once

#include "car/CarModelNode.h"

#include <cstdint>

// The engine: a torque curve over engine speed, its inertia, engine braking and the speeds of
// idle, clutch engagement and the rev limit.
class CarEngine : public CarModelNode {
    BASE_OBJECT(CarEngine)
public:
    static constexpr int32_t maxPoints = 32;

    Base::RCRef<Base::Object> clone() const override { return new CarEngine(*this); }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // MaxTorque times the curve interpolated at rpm; 0 below the first point and from the last
    // one on. Uses the first numPoints points, at most maxPoints.
    float torqueAt(float rpm) const;
    // The engine braking at rpm, N m (negative for positive speeds).
    float brakingAt(float rpm) const { return brakingCoeff * rpm * (-1.0f / 60); }
    // The idle throttle: the one at which the net torque at IdleRPM is zero.
    void build() override;

    float maxTorque = 0;  // N m
    int32_t numPoints = 0;
    float pointRPM[maxPoints] = {};
    float pointNTorque[maxPoints] = {};  // torque over MaxTorque
    float inertia = 0;                   // kg m²
    float brakingCoeff = 0;              // engine braking, N m per revolution per second
    float idleRPM = 0;
    float clutchRPM = 0;
    float lockRPM = 0;

    float idleThrottle = 0;  // written by the build
};

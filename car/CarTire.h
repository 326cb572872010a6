#pragma once

#include "car/CarModelNode.h"

#include <cstdint>

// The tyre of a wheel: its size, mass and friction parameters, and the two slip states that
// persist from step to step.
class CarTire : public CarModelNode {
    BASE_OBJECT(CarTire)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarTire(*this); }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // What the tyre's slip states let its contact take.
    struct Friction {
        float trail;      // m the lateral force acts behind the contact point
        float longLimit;  // signed force over the normal force, along the rolling direction
        float latLimit;   // the same across it
    };

    // The slip states at which the tyre slides fully.
    void build() override;
    // The slip states come to rest.
    void reset() override;
    // The slip states, longitudinal first, as two floats.
    void loadState(aistream& in) override;
    void saveState(aostream& out) override;

    Friction computeFriction() const;
    // One step of h seconds of the slip states towards the slip of the contact: slip velocities
    // along and across the rolling direction and the hub's rolling speed, m/s.
    void relax(float vx, float vy, float rollingSpeed, float h);

    float mass = 0;      // kg
    float inertia = 0;   // kg m² about the axle
    int32_t width = 0;   // mm
    int32_t height = 0;  // section height, mm
    float frictRoll = 0;
    float frictLong = 0;
    float frictLat = 0;
    float stiffLong = 0;
    float stiffLat = 0;
    float stiffAlign = 0;
    float relaxLong = 0;  // m
    float relaxLat = 0;   // m

    float slideLong = 0;  // written by the build
    float slideLat = 0;

    float slipLong = 0;  // longitudinal slip state
    float slipLat = 0;   // lateral slip state
};

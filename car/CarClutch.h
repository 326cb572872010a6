#pragma once

#include "car/CarModelNode.h"

// The clutch between the engine and the gearbox, and the times of its two movements during a
// gear change.
class CarClutch : public CarModelNode {
    BASE_OBJECT(CarClutch)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarClutch(*this); }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    float maxTorque = 0;      // N m
    float inertia = 0;        // kg m² of the disc
    float time2Clutch = 0;    // s to engage
    float time2Declutch = 0;  // s to disengage
};

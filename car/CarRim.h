#pragma once

#include "car/CarModelNode.h"

#include <cstdint>

// The rim of a wheel: its share of the wheel's mass and inertia, and the size of the tyre's seat.
class CarRim : public CarModelNode {
    BASE_OBJECT(CarRim)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarRim(*this); }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    float mass = 0;        // kg
    float inertia = 0;     // kg m² about the axle
    int32_t diameter = 0;  // inches
};

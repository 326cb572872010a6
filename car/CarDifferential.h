#pragma once

#include "car/CarModelNode.h"

// A differential of the drive line: its lock, ratio and inertia.
class CarDifferential : public CarModelNode {
    BASE_OBJECT(CarDifferential)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarDifferential(*this); }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    float lock = 0;
    float ratio = 0;
    float inertia = 0;  // kg m²
};

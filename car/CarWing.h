#pragma once

#include "car/CarModelNode.h"

// A part of the chassis with no parameters and no behaviour.
class CarWing : public CarModelNode {
    BASE_OBJECT(CarWing)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarWing(*this); }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();
};

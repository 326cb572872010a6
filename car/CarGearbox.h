#pragma once

#include "car/CarModelNode.h"

#include <cstdint>

// The gearbox: ratio and inertia per gear and the time a change takes. Entry 0 is reverse,
// entry 1 neutral and entry g + 1 forward gear g.
class CarGearbox : public CarModelNode {
    BASE_OBJECT(CarGearbox)
public:
    static constexpr int32_t maxEntries = 8;

    Base::RCRef<Base::Object> clone() const override { return new CarGearbox(*this); }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    int32_t numGears = 0;
    float ratio[maxEntries] = {};
    float inertia[maxEntries] = {};  // kg m²
    float time2Shift = 0;            // s

    int32_t gear = 0;  // -1 reverse, 0 neutral, 1 to numGears forward
};

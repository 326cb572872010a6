#pragma once

#include "car/CarClutch.h"
#include "car/CarDifferential.h"
#include "car/CarEngine.h"
#include "car/CarGearbox.h"
#include "car/CarModelNode.h"

#include <cstdint>

class CarWheel;

// The drive line from the engine through clutch, gearbox and final drive to the two driven
// wheels, with its three rotating speeds.
class CarDriveLine : public CarModelNode {
    BASE_OBJECT(CarDriveLine)
public:
    // A copy drives no wheels until it is created in a world: the original's belong to another car.
    Base::RCRef<Base::Object> clone() const override;
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // Engine at idle, neutral, no gear change, clutch and shaft at rest.
    void reset() override;

    Embedded<CarEngine> engine;
    Embedded<CarClutch> clutch;
    Embedded<CarGearbox> gearbox;
    Embedded<CarDifferential> diffCenter;
    Embedded<CarDifferential> diffFront;  // the final drive
    Embedded<CarDifferential> diffRear;

    // Not owned: the rear wheels of the model, once it is in a world.
    CarWheel* drivenLeft = nullptr;
    CarWheel* drivenRight = nullptr;

    // rad/s
    float engineSpeed = 0;
    float clutchSpeed = 0;
    float shaftSpeed = 0;
    float filteredEngineSpeed = 0;
    float filteredShaftSpeed = 0;
    int32_t shiftState = 0;  // 0 none, 1 declutching, 2 changing gear, 3 engaging
};

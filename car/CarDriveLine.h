#pragma once

#include "car/CarClutch.h"
#include "car/CarDifferential.h"
#include "car/CarEngine.h"
#include "car/CarGearbox.h"
#include "car/CarModelNode.h"

#include <cmath>
#include <cstdint>

class ICarControls;
class ICarModelListener;
class IDrivenWheel;
struct CarFuel;

// The drive line from the engine through clutch, automatic gearbox and final drive to the two
// driven wheels, with its three rotating speeds.
class CarDriveLine : public CarModelNode {
    BASE_OBJECT(CarDriveLine)
public:
    static constexpr int32_t shiftTableSize = 6;  // automatic thresholds for gears 1 to 5

    // A copy drives no wheels until it is created in a world: the original's belong to another car.
    Base::RCRef<Base::Object> clone() const override;
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // The automatic gearbox's shift speeds.
    void build() override;
    // Engine at idle, neutral, no gear change, clutch and shaft at rest.
    void reset() override;

    // One physics step at simulated time t: fuel, engine, clutch, gearbox, and the torques on
    // the driven wheels. The listener, when there is one, hears the gear change's phases. Does
    // nothing without driven wheels.
    void step(ICarControls& controls, ICarModelListener* listener, float t, float h);

    void shiftUp(float t);
    void shiftDown(float t);
    void requestShift(int32_t direction, float t);

    // The shaft speed, rpm, at which the wheel torque in the lower gear (overall ratio a) falls
    // below the higher gear's (ratio b), at most the lower gear's rev limit; 0 when the curves
    // never cross.
    float computeShiftSpeed(float a, float b) const;

    // The overall ratio of a gear, final drive included.
    float overallRatio(int32_t gear) const { return gearbox.ratio[gear + 1] * diffFront.ratio; }

    // The speed over the road, m/s, forwards or backwards, of a car whose shaft turns at
    // shaftSpeed rad/s; roadSpeed() is the car's own from the filtered shaft speed.
    static float roadSpeedOf(float shaftSpeed) { return std::fabs(shaftSpeed * 0.3f); }
    float roadSpeed() const { return roadSpeedOf(filteredShaftSpeed); }

    Embedded<CarEngine> engine;
    Embedded<CarClutch> clutch;
    Embedded<CarGearbox> gearbox;
    Embedded<CarDifferential> diffCenter;
    Embedded<CarDifferential> diffFront;  // the final drive
    Embedded<CarDifferential> diffRear;

    // Not owned: the rear wheels of the model, once it is in a world.
    IDrivenWheel* drivenLeft = nullptr;
    IDrivenWheel* drivenRight = nullptr;
    // Not owned: the car's fuel; without it nothing burns.
    CarFuel* fuel = nullptr;

    // rad/s
    float engineSpeed = 0;
    float clutchSpeed = 0;
    float shaftSpeed = 0;
    // rad/s²
    float engineAcceleration = 0;
    float clutchAcceleration = 0;
    float shaftAcceleration = 0;
    float filteredEngineSpeed = 0;
    float filteredShaftSpeed = 0;
    int32_t targetGear = 0;
    int32_t shiftState = 0;  // 0 none, 1 declutching, 2 changing gear, 3 engaging
    float shiftStart = 0;    // simulated seconds
    // Shaft speeds, rad/s, indexed by gear.
    float upshiftSpeed[shiftTableSize] = {};
    float downshiftSpeed[shiftTableSize] = {};

private:
    float throttleAfterFuel(float throttle, float h);
    void selectGear(ICarControls& controls, float throttle, float t);
    // The gearbox's clutch engagement, 0 to 1, while a change runs; cuts the engine torque.
    float runGearChange(ICarModelListener* listener, float t, float& engineTorque);
    // The speeds' accelerations and the torque on each driven wheel, whose mean speed and
    // inertia are given.
    float couple(float engineTorque, float clutchTorqueLimit, float wheelSpeed, float iw,
                 float h);
};

/*
 * Drives two wheels from engine, clutch, gearbox and final drive, advancing three coupled speeds
 * once per step. The build derives the shift thresholds from the engine curve and has to come
 * before stepping, because the gear choice reads them. Within a step, control runs from fuel and
 * throttle to engine torque, then through gear choice and any running gear change to the coupling,
 * whose accelerations are integrated before the wheels get their torques. Shift requests and the
 * running change share one timed state machine, held in shiftState, shiftStart and targetGear.
 */
#include "car/CarDriveLine.h"

#include "car/CarFuel.h"
#include "car/CarParams.h"
#include "car/ICarControls.h"
#include "car/ICarModelListener.h"
#include "car/IDrivenWheel.h"

#include <algorithm>
#include <cmath>
#include <limits>

BASE_REGISTER_CLASS(CarDriveLine, "CarDriveLine", CarModelNode)

namespace {

constexpr float rpmToRadPerSecond = 0.1047198f;
constexpr float radPerSecondToRpm = 9.549296f;
// Engine rpm the higher gear falls back below its upshift point before shifting down.
constexpr float downshiftHysteresis = 750;
constexpr int32_t automaticGears = CarDriveLine::shiftTableSize - 1;

// One segment of the engine curve seen at the wheels of a gear: shaft speeds and torques.
struct Segment {
    float s0, s1, t0, t1;

    float slope() const { return (t1 - t0) / (s1 - s0); }
    float torqueMin() const { return std::min(t0, t1); }
    float torqueMax() const { return std::max(t0, t1); }
};

Segment segmentInGear(const CarEngine& engine, int32_t k, float ratio) {
    return {engine.pointRPM[k] / ratio, engine.pointRPM[k + 1] / ratio,
            engine.pointNTorque[k] * ratio, engine.pointNTorque[k + 1] * ratio};
}

bool overlap(float min1, float max1, float min2, float max2) {
    return min1 <= max2 && min2 <= max1;
}

}  // namespace

const ParamTable& CarDriveLine::paramTable() {
    using namespace CarParams;
    using D = CarDriveLine;
    static const ParamTable table(
        "CarDriveLine", &CarModelNode::paramTable(), {},
        {child<&D::engine>("Engine"), child<&D::clutch>("Clutch"), child<&D::gearbox>("Gearbox"),
         child<&D::diffCenter>("DiffCenter"), child<&D::diffFront>("DiffFront"),
         child<&D::diffRear>("DiffRear")});
    return table;
}

Base::RCRef<Base::Object> CarDriveLine::clone() const {
    // The copy constructor takes over the wheel and fuel pointers too, so they are cleared
    // afterwards.
    Base::RCRef<CarDriveLine> copy(new CarDriveLine(*this));
    copy->drivenLeft = copy->drivenRight = nullptr;
    copy->fuel = nullptr;
    return copy;
}

void CarDriveLine::build() {
    std::fill(std::begin(upshiftSpeed), std::end(upshiftSpeed), 0.0f);
    std::fill(std::begin(downshiftSpeed), std::end(downshiftSpeed), 0.0f);
    // Gears the box lacks have no ratio to divide by; their thresholds are never read.
    for (int32_t gear = 1; gear < automaticGears && gear < gearbox.numGears; ++gear) {
        const float a = overallRatio(gear), b = overallRatio(gear + 1);
        const float s = computeShiftSpeed(a, b);
        upshiftSpeed[gear] = s * rpmToRadPerSecond;
        // The hysteresis is in engine rpm and has to be divided by the higher gear's ratio: with b
        // = 10 it is 75 shaft rpm, so a shift up at 500 is undone only below 425. Without the gap
        // the box would hunt between two gears.
        downshiftSpeed[gear + 1] = (s - downshiftHysteresis / b) * rpmToRadPerSecond;
    }
    downshiftSpeed[1] = 0;
    upshiftSpeed[automaticGears] = std::numeric_limits<float>::max();
}

float CarDriveLine::computeShiftSpeed(float a, float b) const {
    // Shaft rpm at which the lower gear brings the engine to lockRPM: 6000 at ratio 12 gives 500.
    const float cap = engine.lockRPM / a;
    const int32_t n = std::clamp(engine.numPoints, 0, CarEngine::maxPoints);
    // The segment from the first point is left out.
    for (int32_t kl = 1; kl + 1 < n; ++kl) {
        const Segment low = segmentInGear(engine, kl, a);
        for (int32_t kh = 1; kh + 1 < n; ++kh) {
            const Segment high = segmentInGear(engine, kh, b);
            if (!overlap(std::min(low.s0, low.s1), std::max(low.s0, low.s1),
                         std::min(high.s0, high.s1), std::max(high.s0, high.s1)) ||
                !overlap(low.torqueMin(), low.torqueMax(), high.torqueMin(), high.torqueMax()))
                continue;
            const float sl = low.slope(), sh = high.slope();
            // Solves low.t0 + sl * (x - low.s0) = high.t0 + sh * (x - high.s0) for x. Parallel
            // lines make the divisor zero, and the infinity or NaN that results fails the range
            // test below.
            const float x = (sh * high.s0 + (low.t0 - high.t0) - sl * low.s0) / (sh - sl);
            if (low.s0 <= x && x <= low.s1) return std::min(x, cap);
        }
    }
    return 0;
}

void CarDriveLine::reset() {
    gearbox.gear = 0;
    shiftState = 0;
    clutchSpeed = shaftSpeed = 0;
    filteredShaftSpeed = 0;
    engineSpeed = filteredEngineSpeed = engine.idleRPM * rpmToRadPerSecond;
}

void CarDriveLine::shiftUp(float t) {
    // During a change the limit applies to the gear being headed for, so repeated requests cannot
    // push targetGear past numGears.
    const int32_t gear = shiftState != 0 ? targetGear : gearbox.gear;
    if (gear < gearbox.numGears) requestShift(1, t);
}

void CarDriveLine::shiftDown(float t) {
    const int32_t gear = shiftState != 0 ? targetGear : gearbox.gear;
    if (gear > -1) requestShift(-1, t);
}

void CarDriveLine::requestShift(int32_t direction, float t) {
    switch (shiftState) {
    case 0:
        shiftState = 1;
        shiftStart = t;
        targetGear = gearbox.gear + direction;
        break;
    // Before the new gear is in, a further request only moves the target; the timing runs on
    // undisturbed.
    case 1:
    case 2:
        targetGear += direction;
        break;
    default: {
        // Declutching again starts from the engagement already reached.
        const float engaged = std::min(t - shiftStart, clutch.time2Clutch);
        // Backdates the start so that engagement continues without a jump. With time2Clutch 0.4
        // and 0.1 s elapsed, the clutch is a quarter engaged; declutching then starts three
        // quarters through, where runGearChange() also yields 0.25.
        shiftStart = t - (1 - engaged / clutch.time2Clutch) * clutch.time2Declutch;
        shiftState = 1;
        targetGear = gearbox.gear + direction;
    }
    }
}

float CarDriveLine::throttleAfterFuel(float throttle, float h) {
    if (!fuel) return throttle;
    // Clamping to exactly 0 is what makes the comparison below reliable; the step that empties the
    // tank already gets no throttle.
    fuel->fuel = std::max(fuel->fuel - fuel->fuelConsumption * throttle * h, 0.0f);
    return fuel->fuel == 0 ? 0 : throttle;
}

void CarDriveLine::selectGear(ICarControls& controls, float throttle, float t) {
    int32_t& gear = gearbox.gear;
    if (std::fabs(shaftSpeed) < 0.1f) {
        gear = 0;
        if (controls.getBrake() > 0.5f) controls.setReverse(!controls.isReverse());
    }
    // Pulling away sets the gear directly, without the phases of a timed change.
    if (gear == 0 && throttle > 0.5f) gear = controls.isReverse() ? -1 : 1;
    // Thresholds exist for the first five gears only.
    if (gear <= 0 || gear > automaticGears) return;
    // In a box with fewer than five gears the top gear's upshift threshold stays 0, so numGears
    // has to be tested as well.
    if (gear < gearbox.numGears && filteredShaftSpeed > upshiftSpeed[gear])
        shiftUp(t);
    else if (gear > 1 && downshiftSpeed[gear] > filteredShaftSpeed)
        shiftDown(t);
}

float CarDriveLine::runGearChange(ICarModelListener* listener, float t, float& engineTorque) {
    float k = 1;
    if (shiftState == 0 || t < shiftStart) return k;
    engineTorque = 0;
    if (shiftState == 1) {
        const float e = t - shiftStart;
        if (e < clutch.time2Declutch) return 1 - e / clutch.time2Declutch;
        shiftState = 2;
        // Each phase starts where the previous one was due to end, not at t, so step size adds no
        // delay. The tests follow one another without else, letting one long step pass through
        // several phases.
        shiftStart += clutch.time2Declutch;
        k = 0;
        if (listener) listener->onClutchOpened();
    }
    if (shiftState == 2) {
        // The old gear stays in until the change is done.
        if (t - shiftStart < gearbox.time2Shift) return k;
        shiftState = 3;
        shiftStart += gearbox.time2Shift;
        gearbox.gear = targetGear;
        // In gear, couple() accelerates the clutch as a fixed multiple of the shaft, so the two
        // speeds must already match when the gear engages.
        if (gearbox.gear != 0) clutchSpeed = overallRatio(gearbox.gear) * shaftSpeed;
        if (listener) listener->onGearEngaged();
    }
    const float e = t - shiftStart;
    if (e < clutch.time2Clutch) return e / clutch.time2Clutch;
    shiftState = 0;
    shiftStart += clutch.time2Clutch;
    return 1;
}

float CarDriveLine::couple(float engineTorque, float clutchTorqueLimit, float wheelSpeed,
                           float iw, float h) {
    const int32_t g = gearbox.gear;
    const float rf = diffFront.ratio, id = diffFront.inertia;
    const float ig = gearbox.inertia[g + 1], rg = gearbox.ratio[g + 1];
    const float ic = clutch.inertia, ie = engine.inertia;
    const float slip = shaftSpeed - wheelSpeed;
    float wheelTorque;
    if (g == 0) {
        const float idrive = rf * rf * ig + id;
        const float itot = idrive + 2 * iw;
        // The torque that would bring engine and clutch to one speed within h, limited to what the
        // clutch can carry; at the limit it slips. With equal speeds, ie 0.2, ic 0.05 and 100 N m
        // of engine torque it is 20, and both sides accelerate at 400 rad/s².
        const float tcl = std::clamp(((engineSpeed - clutchSpeed) / h * ie + engineTorque) * ic /
                                         (ic + ie),
                                     -clutchTorqueLimit, clutchTorqueLimit);
        engineAcceleration = (engineTorque - tcl) / ie;
        clutchAcceleration = tcl / ic;
        // Likewise the torque per wheel that closes the slip between shaft and wheels in one step,
        // the shaft bearing it twice.
        wheelTorque = slip / h * idrive * iw / itot;
        shaftAcceleration = -2 * wheelTorque / idrive;
    } else {
        const float r = rf * rg;
        const float idrive = rf * rf * ig + r * r * ic + id;
        const float itot = idrive + 2 * iw;
        // As in neutral, but the clutch now also moves the drive line and both wheels through r.
        // With equal speeds and no slip, r 10, ie 0.2, itot 30 and 100 N m give 60: the engine
        // gains 200 rad/s² and the shaft 20, which is 200 at the clutch.
        const float tcl = std::clamp(
            (ie * ((engineSpeed - clutchSpeed) * idrive + 2 * r * iw * slip) / h +
             itot * engineTorque) / (r * r * ie + itot),
            -clutchTorqueLimit, clutchTorqueLimit);
        engineAcceleration = (engineTorque - tcl) / ie;
        wheelTorque = (slip / h * idrive + r * tcl) * iw / itot;
        shaftAcceleration = (r * tcl - 2 * wheelTorque) / idrive;
        clutchAcceleration = r * shaftAcceleration;
    }
    return wheelTorque;
}

void CarDriveLine::step(ICarControls& controls, ICarModelListener* listener, float t, float h) {
    if (!drivenLeft || !drivenRight) return;
    float throttle = throttleAfterFuel(controls.getThrottle(), h);
    const float rpm = engineSpeed * radPerSecondToRpm;
    // At or below idle speed the pedal's range is squeezed into idleThrottle to 1: with 0.2, half
    // throttle becomes 0.6.
    if (engine.idleRPM >= rpm)
        throttle = engine.idleThrottle + (1 - engine.idleThrottle) * throttle;
    const float braking = engine.brakingAt(rpm);
    float engineTorque = (engine.torqueAt(rpm) - braking) * throttle + braking;

    const float left = drivenLeft->getSpinRate(), right = drivenRight->getSpinRate();
    // Engagement grows with engine speed: idling at 1000 and engaging fully at 2000, 1500 rpm
    // gives 0.5. The two outer tests come first, so equal limits never reach the division.
    const float centrifugal =
        rpm >= engine.clutchRPM ? 1
        : rpm <= engine.idleRPM ? 0
                                : (rpm - engine.idleRPM) / (engine.clutchRPM - engine.idleRPM);

    if (shiftState == 0) selectGear(controls, throttle, t);
    const float engagement = runGearChange(listener, t, engineTorque);

    const float iw = (drivenLeft->getSpinInertia() + drivenRight->getSpinInertia()) / 2;
    // Moves torque from the faster to the slower wheel, halving their difference in one step: 20
    // and 24 rad/s become 21 and 23.
    const float split = (right - left) / h * iw * 0.25f;
    const float clutchLimit = clutch.maxTorque * engagement * centrifugal;
    const float wheelTorque = couple(engineTorque, clutchLimit, (left + right) / 2, iw, h);

    clutchSpeed += clutchAcceleration * h;
    shaftSpeed += shaftAcceleration * h;
    engineSpeed += engineAcceleration * h;
    // Low-pass filters in implicit form, which cannot overshoot however large h is. With h 0.01, a
    // shaft speed of 41 lifts a filtered 0 to 1. Gear choice uses the smoothed shaft speed, so
    // brief wheel slip does not trigger shifts.
    filteredShaftSpeed = (filteredShaftSpeed + 2.5f * h * shaftSpeed) / (1 + 2.5f * h);
    filteredEngineSpeed = (filteredEngineSpeed + 5 * h * engineSpeed) / (1 + 5 * h);

    drivenLeft->addDriveTorque(wheelTorque + split);
    drivenRight->addDriveTorque(wheelTorque - split);
}

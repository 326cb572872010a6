/*
 * Turns the engine's curve points into torque at a given speed and derives from them the throttle
 * that holds idle.
 */
#include "car/CarEngine.h"

#include "car/CarParams.h"

#include <algorithm>

BASE_REGISTER_CLASS(CarEngine, "CarEngine", CarModelNode)

const ParamTable& CarEngine::paramTable() {
    using namespace CarParams;
    using E = CarEngine;
    static const ParamTable table(
        "CarEngine", &CarModelNode::paramTable(),
        {param<&E::maxTorque>("MaxTorque"), param<&E::numPoints>("NumPoints"),
         param<&E::pointRPM>("PointRPM"), param<&E::pointNTorque>("PointNTorque"),
         param<&E::inertia>("Inertia"), param<&E::brakingCoeff>("BrakingCoeff"),
         param<&E::idleRPM>("IdleRPM"), param<&E::clutchRPM>("ClutchRPM"),
         param<&E::lockRPM>("LockRPM")},
        {});
    return table;
}

float CarEngine::torqueAt(float rpm) const {
    const int32_t n = std::clamp(numPoints, 0, maxPoints);
    // Needs pointRPM in ascending order. The point found lies strictly above rpm, so the
    // interpolation never divides by zero. Points 1000 at 0.5 and 2000 at 0.9 give 0.7 at 1500
    // rpm.
    const float* above = std::upper_bound(pointRPM, pointRPM + n, rpm);
    const int32_t i = int32_t(above - pointRPM);
    if (i <= 0 || i >= n) return 0;
    const float t0 = pointNTorque[i - 1], t1 = pointNTorque[i];
    const float r0 = pointRPM[i - 1], r1 = pointRPM[i];
    return maxTorque * (t0 + (rpm - r0) * (t1 - t0) / (r1 - r0));
}

void CarEngine::build() {
    const float braking = brakingAt(idleRPM);
    // Solves (torque - braking) * throttle + braking = 0, the blend used by the drive line: torque
    // 80 and braking -20 give 0.2.
    idleThrottle = -braking / (torqueAt(idleRPM) - braking);
}

/*
 * Checks a car's parameters before they reach the physics. CarModel::validate goes through the
 * chassis and then the drive line, and small helpers test single values. The first bad value
 * throws an error that names its path, so later ones go unreported until it is corrected. Nothing
 * is changed on the way, and some checks rely on earlier ones having passed.
 */
#include "car/CarModel.h"
#include "core/base/Errors.h"

#include <string>

namespace {

[[noreturn]] void refuse(const std::string& what) {
    throw Base::Errors::Simple("Car model: " + what);
}

void requirePositive(float value, const std::string& path) {
    // Written as a negated comparison so that NaN is refused as well; value <= 0 would let it
    // through.
    if (!(value > 0))
        refuse(Base::formatString("%s must be above 0, not %g", path.c_str(), double(value)));
}

// Only zero is refused, so negative values pass, as a gear ratio may need.
void requireNonZero(float value, const std::string& path) {
    if (value == 0) refuse(path + " must not be 0");
}

// Both ends are allowed.
void requireRange(int32_t value, int32_t low, int32_t high, const std::string& path) {
    if (value < low || value > high)
        refuse(Base::formatString("%s must be %d to %d, not %d", path.c_str(), low, high, value));
}

std::string indexed(const std::string& path, int32_t index) {
    return Base::formatString("%s[%d]", path.c_str(), index);
}

void validateWheel(const CarWheel& wheel, const std::string& path) {
    // Radius, mass and inertia are computed from the wheel's data, so the check is on the results
    // and catches bad combinations too. The radius comes first because the width test below relies
    // on it.
    const float radius = wheel.computeRadius();
    requirePositive(radius, path + " radius");
    requirePositive(wheel.computeMass(), path + " mass");
    requirePositive(wheel.computeInertia(), path + " inertia");
    // A tyre wider than its wheel is tall has no trim circle.
    if (float(wheel.tire.width) * 0.001f > 2 * radius)
        refuse(
            Base::formatString("%s/Tire/Width must be at most the wheel's diameter of %g mm, "
                               "not %d",
                               path.c_str(), double(2000 * radius), wheel.tire.width));
    const CarTire& tire = wheel.tire;
    requirePositive(tire.stiffLong, path + "/Tire/StiffLong");
    requirePositive(tire.stiffLat, path + "/Tire/StiffLat");
    requirePositive(tire.relaxLong, path + "/Tire/RelaxLong");
    requirePositive(tire.relaxLat, path + "/Tire/RelaxLat");
}

void validateAxle(const CarSuspension& axle, const std::string& path) {
    requirePositive(axle.suspSpring, path + "/SuspSpring");
    validateWheel(axle.wheelLeft, path + "/WheelLeft");
    validateWheel(axle.wheelRight, path + "/WheelRight");
}

void validateChassis(const CarChassis& chassis) {
    requirePositive(chassis.mass, "Chassis/Mass");
    for (int32_t i = 0; i < 3; ++i)
        requirePositive(chassis.inertia[i], indexed("Chassis/Inertia", i));
    requireNonZero(chassis.aeroRefWindVel, "Chassis/AeroRefWindVel");
    validateAxle(chassis.suspFront, "Chassis/SuspFront");
    validateAxle(chassis.suspRear, "Chassis/SuspRear");
    requirePositive(chassis.suspFront.lockAngle, "Chassis/SuspFront/LockAngle");
    // The load shares take the centre of mass to lie between the axles.
    const float front = chassis.frontLeverPoint();
    const float rear = chassis.rearLeverPoint();
    if (!(front > 0))
        refuse(Base::formatString("Chassis/SuspFront axle point must be above 0, not %g",
                                  double(front)));
    if (!(rear < 0))
        refuse(Base::formatString("Chassis/SuspRear axle point must be below 0, not %g",
                                  double(rear)));
}

void validateEngine(const CarEngine& engine) {
    // The count is checked first because it bounds the loop below, which would otherwise index
    // past the curve's points.
    requireRange(engine.numPoints, 2, CarEngine::maxPoints, "DriveLine/Engine/NumPoints");
    // Speeds must rise strictly: 1000, 2000, 2000 is refused at point 2, as two points at one
    // speed leave no interval between them.
    for (int32_t i = 1; i < engine.numPoints; ++i)
        if (!(engine.pointRPM[i] > engine.pointRPM[i - 1]))
            refuse(Base::formatString(
                "DriveLine/Engine/PointRPM[%d] must be above PointRPM[%d] = %g, not %g", i, i - 1,
                double(engine.pointRPM[i - 1]), double(engine.pointRPM[i])));
    requirePositive(engine.inertia, "DriveLine/Engine/Inertia");
    // The idle throttle divides by the difference of the torque and the engine braking at idle.
    const float braking = engine.brakingAt(engine.idleRPM);
    const float torque = engine.torqueAt(engine.idleRPM);
    if (torque - braking == 0)
        // Adding 0 writes a braking of -0 as 0.
        refuse(Base::formatString(
            "DriveLine/Engine torque %g at IdleRPM %g must differ from the engine braking %g",
            double(torque), double(engine.idleRPM), double(braking) + 0.0));
}

void validateDriveLine(const CarDriveLine& line) {
    validateEngine(line.engine);
    requirePositive(line.clutch.inertia, "DriveLine/Clutch/Inertia");
    requirePositive(line.clutch.time2Clutch, "DriveLine/Clutch/Time2Clutch");
    requirePositive(line.clutch.time2Declutch, "DriveLine/Clutch/Time2Declutch");
    const CarGearbox& gearbox = line.gearbox;
    // Forward gear g is read at ratio[g + 1], so the highest index is numGears + 1; the limit
    // keeps that at maxEntries - 1 or below.
    requireRange(gearbox.numGears, 1, CarGearbox::maxEntries - 2, "DriveLine/Gearbox/NumGears");
    requireNonZero(gearbox.ratio[0], indexed("DriveLine/Gearbox/Ratio", 0));
    // With 5 gears this tests entries 2 to 6. Entry 0 is tested above, and entry 1 is left
    // unchecked.
    for (int32_t gear = 1; gear <= gearbox.numGears; ++gear)
        requireNonZero(gearbox.ratio[gear + 1], indexed("DriveLine/Gearbox/Ratio", gear + 1));
    requireNonZero(line.diffFront.ratio, "DriveLine/DiffFront/Ratio");
}

}  // namespace

void CarModel::validate() const {
    validateChassis(chassis);
    validateDriveLine(driveLine);
}

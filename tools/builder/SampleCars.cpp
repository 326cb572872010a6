#include "builder/SampleCars.h"

#include <cmath>
#include <cstdint>

namespace Builder {

namespace {

using Base::floatValue;
using Base::intValue;

// A torque curve of eight points, torque over the engine's maximum.
struct Curve {
    float rpm[8];
    float torque[8];
};

constexpr Curve petrolCurve{{500, 1500, 2500, 3500, 4500, 5500, 6500, 7000},
                            {0.55f, 0.80f, 0.92f, 0.98f, 1.00f, 0.96f, 0.84f, 0.55f}};
constexpr Curve lowRevCurve{{500, 1200, 2000, 2800, 3600, 4500, 5500, 7000},
                            {0.55f, 0.82f, 0.97f, 1.00f, 0.96f, 0.86f, 0.66f, 0.35f}};
constexpr Curve highRevCurve{{500, 1500, 2500, 3500, 4500, 5500, 6500, 7000},
                             {0.40f, 0.62f, 0.80f, 0.92f, 0.99f, 1.00f, 0.90f, 0.35f}};

// A tyre size as written on its side: width in mm, height as a percentage of the width, rim in
// inches. Every sample tyre is 0.29-0.31 m in radius: the game takes the driven wheels' spin
// times 0.3 m for the road speed.
struct Tyre {
    int32_t width;
    int32_t aspect;
    int32_t rim;
    float tyreMass;  // kg
    float rimMass;   // kg
};

// What sets one car apart; everything else follows from these numbers below.
struct CarNumbers {
    const char* name;
    float mass;         // kg of the body
    Vector3 bodySize;   // m
    float clearance;    // m from the ground to the body's bottom
    float comHeight;    // m from the ground to the centre of mass
    float track;        // m
    float wheelbase;    // m
    float frontWeight;  // share of the weight on the front axle
    float inertiaPitch;  // degrees between the principal axes and the body's
    float maxTorque;    // N m, below a real engine's: the drive line loses nothing
    float idleRPM;
    float lockRPM;
    float engineInertia;  // kg m²
    float brakingCoeff;
    const Curve* curve;
    float reverse;
    float gears[5];
    float finalDrive;
    Tyre tyre;
    float grip;  // front tyre friction; full braking slides the locked front tyres on it
    float frontDeflection;  // m of static spring deflection
    float rearDeflection;
    float stopTravel;  // m to the bump and rebound stops
    float lockAngle;   // degrees
    float dragArea;    // drag coefficient times frontal area, m²
    float liftArea;    // lift coefficient times frontal area, m²
};

const CarNumbers carNumbers[] = {
    // A family hatchback of about 1.5 l.
    {"hatch", 1150, {1.70f, 1.30f, 3.95f}, 0.15f, 0.52f, 1.46f, 2.50f, 0.60f, 2, 112, 800, 6500,
     0.09f, 0.45f, &petrolCurve, -3.30f, {3.45f, 1.95f, 1.30f, 0.97f, 0.78f}, 4.40f,
     {185, 60, 15, 8, 7}, 1.09f, 0.080f, 0.090f, 0.10f, 35, 0.74f, 0.10f},
    // A long executive saloon with a large engine.
    {"limo", 2100, {1.90f, 1.30f, 5.40f}, 0.16f, 0.58f, 1.60f, 3.30f, 0.55f, 1, 380, 650, 5800,
     0.20f, 0.80f, &lowRevCurve, -3.00f, {3.20f, 1.90f, 1.30f, 1.00f, 0.75f}, 3.15f,
     {235, 45, 16, 11, 10}, 1.10f, 0.110f, 0.110f, 0.11f, 35.5f, 0.80f, 0.08f},
    // A mid-size saloon.
    {"sedan", 1400, {1.75f, 1.30f, 4.60f}, 0.15f, 0.53f, 1.50f, 2.70f, 0.57f, 1.5f, 172, 750, 6500,
     0.12f, 0.55f, &petrolCurve, -3.20f, {3.40f, 2.00f, 1.35f, 1.00f, 0.80f}, 3.90f,
     {195, 60, 15, 9, 8}, 1.10f, 0.090f, 0.090f, 0.10f, 33.5f, 0.72f, 0.08f},
    // A small town car.
    {"compact", 1000, {1.65f, 1.30f, 3.70f}, 0.14f, 0.50f, 1.42f, 2.40f, 0.61f, 2, 100, 800, 6500,
     0.08f, 0.40f, &petrolCurve, -3.40f, {3.60f, 2.05f, 1.35f, 1.00f, 0.82f}, 4.20f,
     {165, 70, 14, 7, 6}, 1.06f, 0.080f, 0.085f, 0.10f, 34, 0.70f, 0.12f},
    // A large off-road estate with a big low-revving engine.
    {"offroad", 2400, {1.95f, 1.55f, 4.70f}, 0.30f, 0.78f, 1.62f, 2.85f, 0.52f, 0, 345, 700, 5800,
     0.25f, 0.90f, &lowRevCurve, -3.60f, {4.00f, 2.30f, 1.45f, 1.00f, 0.80f}, 3.73f,
     {235, 55, 14, 12, 10}, 0.98f, 0.110f, 0.110f, 0.16f, 32, 1.22f, 0.15f},
    // A two-seat sports car.
    {"roadster", 1100, {1.73f, 1.15f, 4.00f}, 0.12f, 0.45f, 1.50f, 2.35f, 0.50f, 0, 270, 850, 6800,
     0.10f, 0.50f, &highRevCurve, -3.30f, {3.10f, 1.90f, 1.35f, 1.02f, 0.80f}, 3.70f,
     {225, 45, 16, 9, 8}, 1.23f, 0.055f, 0.060f, 0.08f, 32.5f, 0.59f, -0.05f},
    // A city microcar.
    {"micro", 700, {1.50f, 1.40f, 3.00f}, 0.15f, 0.50f, 1.28f, 2.00f, 0.62f, 3, 58, 850, 6500,
     0.06f, 0.30f, &petrolCurve, -3.50f, {3.70f, 2.10f, 1.40f, 1.03f, 0.84f}, 4.40f,
     {145, 80, 14, 6, 5}, 1.04f, 0.070f, 0.075f, 0.09f, 31.5f, 0.65f, 0.12f},
};

// Dynamic pressure at the reference air speed of 30 m/s, N/m².
constexpr float referenceAirSpeed = 30;
constexpr float referencePressure = 0.5f * 1.225f * referenceAirSpeed * referenceAirSpeed;

ParamTreeEntry value(const char* name, float number) {
    return ParamTreeEntry::param(name, {floatValue(number)});
}

ParamTreeEntry whole(const char* name, int32_t number) {
    return ParamTreeEntry::param(name, {intValue(number)});
}

template <size_t count>
ParamTreeEntry values(const char* name, const float (&numbers)[count]) {
    Base::VariantList list;
    for (float number : numbers) list.push_back(floatValue(number));
    return ParamTreeEntry::param(name, std::move(list));
}

int32_t tyreHeight(const Tyre& tyre) {
    return int32_t(std::lround(tyre.width * tyre.aspect / 100.0));
}

float tyreRadius(const Tyre& tyre) {
    return float(tyreHeight(tyre)) * 0.001f + float(tyre.rim) * 0.0127f;
}

// The rear tyres grip more than the front ones. The tyre model knows neither the grip a tyre
// loses as its load grows nor the rear wheels' toe-in, which keep a real car's tail behind it; the
// driven rear wheels share their torque as a locked axle, and most of the cars carry well over
// half their weight on the front wheels. With equal grip, full throttle on full lock at town speed
// spun every car.
constexpr float rearGripFactor = 1.4f;

ParamTreeEntry wheel(const char* name, const CarNumbers& car, bool front) {
    const Tyre& tyre = car.tyre;
    const float grip = front ? car.grip : rearGripFactor * car.grip;
    const float radius = tyreRadius(tyre);
    const float rimRadius = float(tyre.rim) * 0.0127f;
    // Large tyres flex more and settle more slowly.
    const bool large = tyre.width >= 250;
    return ParamTreeEntry::group(
        name,
        {ParamTreeEntry::group("Rim",
                               {value("Mass", tyre.rimMass),
                                value("Inertia", 0.6f * tyre.rimMass * rimRadius * rimRadius),
                                whole("Diameter", tyre.rim)}),
         ParamTreeEntry::group(
             "Tire", {value("Mass", tyre.tyreMass),
                      value("Inertia", 0.8f * tyre.tyreMass * radius * radius),
                      whole("Width", tyre.width), whole("Height", tyreHeight(tyre)),
                      value("FrictRoll", 0.015f), value("FrictLong", grip),
                      value("FrictLat", 0.95f * grip),
                      value("StiffLong", large ? 12.0f : 16.0f),
                      value("StiffLat", large ? 9.0f : 12.0f), value("StiffAlign", 0.36f),
                      value("RelaxLong", large ? 0.25f : 0.15f),
                      value("RelaxLat", large ? 0.5f : 0.35f)})});
}

// The parameters both axles have. The spring gives the wanted static deflection under the
// axle's share of the weight; the dampers are a quarter and two fifths of critical.
std::vector<ParamTreeEntry> axle(const CarNumbers& car, bool front) {
    const float share = front ? car.frontWeight : 1 - car.frontWeight;
    const float deflection = front ? car.frontDeflection : car.rearDeflection;
    const float spring = share * car.mass * 4.905f / deflection;
    const float critical = 2 * std::sqrt(spring * share * car.mass / 2);
    const float brakeTorque = 5 * car.mass * tyreRadius(car.tyre);
    // The front brakes lock their wheels. The rear ones stay a tenth below what tyres of the
    // front's grip would hold there (the brake share follows the axle's load as the car pitches):
    // the drive line takes locked driven wheels for a car at rest and engages reverse, which
    // releases the brakes.
    const float rearGripTorque = car.grip * share * car.mass * 4.905f * tyreRadius(car.tyre);
    const float brakeFactor = front ? 1.0f : 0.9f * rearGripTorque / brakeTorque;
    return {value("BumpStopLimit", car.stopTravel),
            value("BumpStopBounce", 0.2f),
            value("ReboundStopLimit", car.stopTravel),
            value("ReboundStopBounce", 0.1f),
            value("SuspBumpDamping", 0.25f * critical),
            value("SuspReboundDamping", 0.4f * critical),
            value("SuspSpring", spring),
            value("SwayBarSpring", (front ? 12.0f : 6.0f) * car.mass),
            value("BrakeTorque", brakeTorque),
            value("BrakeFactor", brakeFactor),
            value("AntiPitch", front ? 0.1f : 0.15f),
            value("AntiRoll", 0.05f),
            value("BiasHeight", 0),
            value("ToeAngle", front ? 0.1f : 0.2f),
            value("CamberAngle", front ? -0.5f : -1.0f),
            wheel("WheelLeft", car, front),
            wheel("WheelRight", car, front)};
}

ParamTreeEntry chassis(const CarNumbers& car) {
    const Vector3& size = car.bodySize;
    // A solid box, somewhat lighter at its ends.
    const float box = 0.8f * car.mass / 12;
    const float drag = referencePressure * car.dragArea;
    const float drift = referencePressure * 0.9f * size.z * size.y;

    std::vector<ParamTreeEntry> front = axle(car, true);
    for (ParamTreeEntry entry : {value("LockAngle", car.lockAngle), value("Ackerman", 1.15f),
                                 value("CasterAngle", 4), value("KingpinAngle", 10),
                                 value("KingpinOffset", 0.03f), value("SteerTorque", 1000),
                                 value("SteerVelocity", 720)})
        front.push_back(entry);
    std::vector<ParamTreeEntry> rear = axle(car, false);
    // Enough to lock the rear wheels on their grippier tyres, out of gear.
    rear.push_back(value("HandBrakeTorque", 4 * car.mass * tyreRadius(car.tyre)));

    const float inertia[3] = {box * (size.y * size.y + size.z * size.z),
                              box * (size.x * size.x + size.z * size.z),
                              box * (size.x * size.x + size.y * size.y)};
    const float inertiaAngle[3] = {car.inertiaPitch, 0, 0};
    return ParamTreeEntry::group(
        "Chassis",
        {value("Mass", car.mass), values("Inertia", inertia), values("InertiaAngle", inertiaAngle),
         value("AeroRefWindVel", referenceAirSpeed), value("AeroDriftForce", drift),
         value("AeroLiftForce", referencePressure * car.liftArea), value("AeroDragForce", drag),
         // Centre of pressure 0.3 m above and 0.2 m ahead of the centre of mass.
         value("AeroPitchTorque", 0.3f * drag), value("AeroYawTorque", 0.2f * drift),
         value("AeroRollTorque", 0.25f * drift), ParamTreeEntry::group("SuspFront", front),
         ParamTreeEntry::group("SuspRear", rear)});
}

ParamTreeEntry differential(const char* name, float ratio, float inertia) {
    return ParamTreeEntry::group(
        name, {value("Lock", 0), value("Ratio", ratio), value("Inertia", inertia)});
}

ParamTreeEntry driveLine(const CarNumbers& car) {
    // Reverse, neutral, five forward gears and one entry unused.
    const float ratio[8] = {car.reverse, 0, car.gears[0], car.gears[1], car.gears[2],
                            car.gears[3], car.gears[4], 0};
    const float inertia[8] = {0.012f, 0.005f, 0.015f, 0.012f, 0.010f, 0.008f, 0.007f, 0};
    return ParamTreeEntry::group(
        "DriveLine",
        {ParamTreeEntry::group(
             "Engine", {value("MaxTorque", car.maxTorque), whole("NumPoints", 8),
                        values("PointRPM", car.curve->rpm),
                        values("PointNTorque", car.curve->torque),
                        value("Inertia", car.engineInertia),
                        value("BrakingCoeff", car.brakingCoeff), value("IdleRPM", car.idleRPM),
                        value("ClutchRPM", car.idleRPM + 900), value("LockRPM", car.lockRPM)}),
         ParamTreeEntry::group("Clutch", {value("MaxTorque", 1.6f * car.maxTorque),
                                          value("Inertia", 0.3f * car.engineInertia),
                                          value("Time2Clutch", 0.2f),
                                          value("Time2Declutch", 0.1f)}),
         ParamTreeEntry::group("Gearbox", {whole("NumGears", 5), values("Ratio", ratio),
                                           values("Inertia", inertia),
                                           value("Time2Shift", 0.1f)}),
         differential("DiffCenter", 1, 0.01f), differential("DiffFront", car.finalDrive, 0.05f),
         differential("DiffRear", 1, 0.01f)});
}

SampleCar sampleCar(const CarNumbers& car) {
    const float hubY = tyreRadius(car.tyre) - car.comHeight;
    const float frontZ = car.wheelbase * (1 - car.frontWeight);
    const float rearZ = -car.wheelbase * car.frontWeight;
    const float halfTrack = car.track / 2;
    SampleCar sample;
    sample.name = car.name;
    sample.bodySize = car.bodySize;
    sample.bodyCentre = {0, car.clearance + car.bodySize.y / 2 - car.comHeight,
                         (frontZ + rearZ) / 2};
    sample.wheels = {Vector3{-halfTrack, hubY, frontZ}, Vector3{halfTrack, hubY, frontZ},
                     Vector3{-halfTrack, hubY, rearZ}, Vector3{halfTrack, hubY, rearZ}};
    sample.wheelRadius = tyreRadius(car.tyre);
    sample.comHeight = car.comHeight;
    sample.frontWeight = car.frontWeight;
    sample.phys = ParamTreeEntry::group("phys", {chassis(car), driveLine(car)});
    return sample;
}

}  // namespace

const std::vector<SampleCar>& sampleCars() {
    static const std::vector<SampleCar> cars = [] {
        std::vector<SampleCar> list;
        for (const CarNumbers& car : carNumbers) list.push_back(sampleCar(car));
        return list;
    }();
    return cars;
}

}  // namespace Builder

#include "car_figures/CarFigures.h"

#include "car_figures/PlaneDrive.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kmhPerMetrePerSecond = 3.6f;
constexpr float hundredKmh = 100 / kmhPerMetrePerSecond;
// The car is placed just above its wheels' rest: it settles before a run starts.
constexpr float settleTime = 1;

// 0-100 km/h: after settling, full throttle from rest, the automatic gearbox choosing the gears
// as in the game; the time until the chassis' forward speed reaches 100 km/h. Braking: from that
// moment the throttle is let go and the brake pressed fully at once; the length of the chassis'
// path until its forward speed is 0.
void measureSprintAndStop(const Builder::SampleCar& car, CarFigures& figures) {
    PlaneDrive run(car);
    run.drive(settleTime);
    const float start = run.simTime();
    run.controls.throttle = 1;
    if (!run.driveUntil([&] { return run.forwardSpeed() >= hundredKmh; }, 60)) return;
    figures.zeroToHundred = run.simTime() - start;

    run.controls.throttle = 0;
    run.controls.brake = 1;
    float distance = 0;
    Vector3 last = run.position();
    const bool stopped = run.driveUntil(
        [&] {
            const Vector3 here = run.position();
            distance += (here - last).length();
            last = here;
            return run.forwardSpeed() <= 0;
        },
        30);
    if (stopped) figures.brakingDistance = distance;
}

// Top speed: after settling, full throttle from rest until the forward speed gains less than
// 0.1 km/h in 10 s, or the straight ends; the forward speed then.
float measureTopSpeed(const Builder::SampleCar& car) {
    PlaneDrive run(car);
    run.drive(settleTime);
    run.controls.throttle = 1;
    constexpr float interval = 10;
    const float straightEnd = PlaneDrive::planeHalfSize - 100;
    float before = 0;
    for (;;) {
        const bool straightLeft =
            run.driveUntil([&] { return run.position().z > straightEnd; }, interval);
        const float now = run.forwardSpeed() * kmhPerMetrePerSecond;
        if (straightLeft || now - before < 0.1f) return now;
        before = now;
    }
}

// Turning circle: full left lock from rest, the throttle holding the car near 10 km/h; once the
// circle is steady (after 6 s), the diameter of the circle the centre of the outer (front right)
// wheel runs on: twice its speed over the car's turning rate, the mean of 2 s.
float measureTurningCircle(const Builder::SampleCar& car) {
    PlaneDrive run(car);
    run.drive(settleTime);
    run.controls.steer = -1;
    constexpr float target = 10 / kmhPerMetrePerSecond;
    const auto stepAtTargetSpeed = [&] {
        run.controls.throttle =
            std::clamp(0.3f + 0.5f * (target - run.forwardSpeed()), 0.0f, 1.0f);
        run.step();
    };
    for (float t = 0; t < 6; t += run.stepLength()) stepAtTargetSpeed();
    const CarWheel& outer = run.model->chassis.suspFront.wheelRight;
    double sum = 0;
    int32_t samples = 0;
    for (float t = 0; t < 2; t += run.stepLength()) {
        stepAtTargetSpeed();
        Vector3 v = run.wheelVelocity(outer);
        v.y = 0;
        sum += 2 * v.length() / std::fabs(run.yawRate());
        ++samples;
    }
    return float(sum / samples);
}

}  // namespace

CarFigures measureCarFigures(const Builder::SampleCar& car) {
    CarFigures figures;
    measureSprintAndStop(car, figures);
    figures.topSpeed = measureTopSpeed(car);
    figures.turningCircle = measureTurningCircle(car);
    return figures;
}

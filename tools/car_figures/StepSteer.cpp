/*
 * Drives a car up to speed, presses and releases a steering key, and records how the car turns and
 * slides. Each measurement has a PlaneDrive of its own, so no run affects another. The loop ramps
 * the key, steps the world and then samples the motion, keeping the worst value of each angle and
 * rate. The limits that decide a spin come from the header.
 */
#include "car_figures/StepSteer.h"

#include "car/CarController.h"
#include "car_figures/PlaneDrive.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kmhPerMetrePerSecond = 3.6f;
constexpr float degreesPerRadian = 180 / std::numbers::pi_v<float>;
constexpr float settleTime = 1;
constexpr float afterRelease = 3;
// Below this the direction of motion says little.
constexpr float slowest = 2;  // m/s

// Zero along +z and a quarter turn along +x.
float headingOf(const Vector3& v) {
    return std::atan2(v.x, v.z);
}

// The angle from a forward axis to a velocity, degrees, both flat on the ground.
float slipAngle(const Vector3& forward, Vector3 velocity) {
    velocity.y = 0;
    if (velocity.length() < slowest) return 0;
    const float angle = headingOf(velocity) - headingOf(forward);
    // The remainder takes the short way round: headings of 179 and -179 degrees differ by 2, not
    // 358.
    return std::fabs(std::remainder(angle, 2 * std::numbers::pi_v<float>)) * degreesPerRadian;
}

}  // namespace

bool StepSteerTrace::spun() const {
    return worstBodySlip > spinBodySlip || worstRearSlip > spinRearSlip;
}

StepSteerTrace measureStepSteer(const Builder::SampleCar& car, const StepSteer& steer) {
    PlaneDrive run(car);
    run.drive(settleTime);
    run.controls.throttle = 1;
    StepSteerTrace trace;
    // A car too slow for the speed returns the trace untouched: zeros, no time to straight, and
    // spun() false.
    if (!run.driveUntil([&] { return run.forwardSpeed() * kmhPerMetrePerSecond >= steer.speed; },
                        30))
        return trace;
    run.controls.throttle = steer.throttleHeld ? 1.0f : 0.0f;
    trace.gear = run.model->driveLine.gearbox.gear;

    // The key's channel ramps as the game's controls ramp it, sampled every step.
    CarController::ControlChannel key;
    const CarChassis& chassis = run.model->chassis;
    const CarWheel& rearLeft = chassis.suspRear.wheelLeft;
    const CarWheel& rearRight = chassis.suspRear.wheelRight;
    float lastHeading = headingOf(run.forward());
    float lastTurning = 0;  // s after the release
    const float released = steer.holdSeconds;
    for (float t = 0; t < released + afterRelease; t += run.stepLength()) {
        key.previous = key.current;
        key.current = t < released ? 1.0f : 0.0f;
        key.ramp(run.stepLength());
        run.controls.steer = key.value;
        run.step();

        const Vector3 forward = run.forward();
        const float heading = headingOf(forward);
        // Summing the small changes keeps whole turns: a car that goes round by 400 degrees
        // reports 400, not 40.
        trace.heading +=
            std::remainder(heading - lastHeading, 2 * std::numbers::pi_v<float>) *
            degreesPerRadian;
        lastHeading = heading;
        const float yawRate = std::fabs(run.yawRate()) * degreesPerRadian;
        trace.worstYawRate = std::max(trace.worstYawRate, yawRate);
        // Overwritten at each step that still turns, so a brief dip below the limit does not count
        // as straight. It stays 0 if the car never turns that fast after the release.
        if (t >= released && yawRate >= straightYawRate) lastTurning = t - released;
        trace.worstBodySlip = std::max(trace.worstBodySlip, slipAngle(forward, run.velocity()));
        // The mean of the two wheels' velocities is that of the axle's middle.
        const Vector3 rearAxle =
            (run.wheelVelocity(rearLeft) + run.wheelVelocity(rearRight)) * 0.5f;
        trace.worstRearSlip = std::max(trace.worstRearSlip, slipAngle(forward, rearAxle));
    }
    // Still turning in the last half second: not straight again within the run.
    if (lastTurning < afterRelease - 0.5f) trace.backToStraight = lastTurning;
    trace.endSpeed = run.forwardSpeed() * kmhPerMetrePerSecond;
    return trace;
}

// Gives 3 x 3 x 2 = 18 entries, speed varying slowest and throttle fastest, lifted before held.
std::vector<StepSteer> stepSteerTable() {
    std::vector<StepSteer> table;
    for (float speed : {20.0f, 35.0f, 50.0f})
        for (float hold : {0.3f, 0.5f, 1.5f})
            for (bool throttleHeld : {false, true}) table.push_back({speed, hold, throttleHeld});
    return table;
}

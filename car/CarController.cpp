/*
 * Turns input samples into ramped control values. Polling shifts each channel's samples along, and
 * the physics steps in between move the values towards them. Shift requests wait as flags until
 * they are taken or the next poll overwrites them.
 */
#include "car/CarController.h"

#include "app/InputMap.h"

#include <algorithm>
#include <utility>

void CarController::ControlChannel::ramp(float dt) {
    // The ramp heads for the sample before the last: it follows the input one poll late.
    const float target = previous;
    // Not stopped at the target: a value between 0 and 1 is passed and come back to.
    if (target > value)
        value = std::min(value + dt / riseTime, 1.0f);
    else if (target < value)
        value = std::max(value - dt / fallTime, 0.0f);
}

void CarController::pollInput(InputMap& input) {
    auto sample = [](ControlChannel& channel, float value) {
        channel.previous = channel.current;
        channel.current = value;
    };
    // Held controls still go through the samples, so they ramp to rest; the shift requests are not
    // read.
    if (inputHeld_) {
        for (ControlChannel* channel : {&left, &right, &throttle, &brake}) sample(*channel, 0);
        sample(handBrake, 1.0f);
        return;
    }
    sample(left, input.getAxis("carLeft"));
    sample(right, input.getAxis("carRight"));
    sample(throttle, input.getAxis("carThrottle"));
    sample(brake, input.getAxis("carBrake"));
    sample(handBrake, input.getAxis("carHandBrake"));
    shiftUpRequested_ = input.wasTriggered("carShiftUP", true);
    shiftDownRequested_ = input.wasTriggered("carShiftDN", true);
}

void CarController::update(float dt) {
    for (ControlChannel* channel : {&left, &right, &throttle, &brake, &handBrake})
        channel->ramp(dt);
}

void CarController::reset() {
    for (ControlChannel* channel : {&left, &right, &throttle, &brake, &handBrake})
        channel->previous = channel->current = channel->value = 0;
    shiftUpRequested_ = shiftDownRequested_ = reversed_ = false;
}

// Clears the request as it is read, so one press gives one shift.
bool CarController::takeShiftUp() {
    return std::exchange(shiftUpRequested_, false);
}

bool CarController::takeShiftDown() {
    return std::exchange(shiftDownRequested_, false);
}

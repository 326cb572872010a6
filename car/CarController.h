#pragma once

#include "car/ICarControls.h"

class InputMap;

// The player's controls: input actions read once per physics frame and ramped once per physics
// step, so that a key press moves its control from 0 to 1 in 0.1 s.
class CarController : public ICarControls {
public:
    // One smoothed control.
    struct ControlChannel {
        float riseTime = 0.1f;  // s from 0 to 1
        float fallTime = 0.1f;  // s from 1 to 0
        float previous = 0;     // the sample of the poll before the last
        float current = 0;      // the last sample
        float value = 0;        // the output, 0 to 1

        void ramp(float dt);
    };

    // While the owner's flag inputHeld is set, the controls read released pedals and steering
    // and a pulled hand brake.
    explicit CarController(const bool& inputHeld) : inputHeld_(inputHeld) {}

    // Once per physics frame: samples the actions and takes the shift requests off the map.
    void pollInput(InputMap& input);
    // Once per physics step, before the model's step.
    void update(float dt);
    // The controls as a new car's: all released, no shift asked, not reversing.
    void reset();

    float getSteer() const override { return right.value - left.value; }
    float getThrottle() const override { return reversed_ ? brake.value : throttle.value; }
    float getBrake() const override { return reversed_ ? throttle.value : brake.value; }
    float getHandBrake() const override { return handBrake.value; }
    bool setReverse(bool reversed) override { return reversed_ = reversed; }
    bool isReverse() const override { return reversed_; }
    bool takeShiftUp() override;
    bool takeShiftDown() override;

    ControlChannel left, right, throttle, brake, handBrake;

private:
    const bool& inputHeld_;
    bool shiftUpRequested_ = false;
    bool shiftDownRequested_ = false;
    bool reversed_ = false;
};

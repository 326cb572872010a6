#pragma once

// The driver's controls as the car model reads them in every step: smoothed pedal, steering and
// hand brake values, the reversed flag the drive line keeps, and pending gear-shift requests.
class ICarControls {
public:
    virtual ~ICarControls() = default;
    // -1 full left to 1 full right.
    virtual float getSteer() const = 0;
    // 0 to 1; while reversed the brake pedal gives the throttle and the throttle the brake.
    virtual float getThrottle() const = 0;
    virtual float getBrake() const = 0;
    virtual float getHandBrake() const = 0;
    virtual bool setReverse(bool reversed) = 0;
    virtual bool isReverse() const = 0;
    // Returns the request and clears it.
    virtual bool takeShiftUp() = 0;
    virtual bool takeShiftDown() = 0;
};

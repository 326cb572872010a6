#pragma once

// A wheel the drive line turns: how fast it spins about its axle, how hard it is to spin, and
// the torque the drive line puts on it.
class IDrivenWheel {
public:
    virtual ~IDrivenWheel() = default;
    // rad/s about the axle, relative to the chassis.
    virtual float getSpinRate() const = 0;
    // kg m² about the axle.
    virtual float getSpinInertia() const = 0;
    // N m about the axle, acting in the next world step.
    virtual void addDriveTorque(float torque) = 0;
};

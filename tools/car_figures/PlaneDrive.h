#pragma once

#include "builder/SampleCars.h"
#include "car/CarModel.h"
#include "car/ICarControls.h"
#include "core/base/RCObject.h"
#include "core/base/Vector3.h"
#include "physics/GeomBSP.h"
#include "physics/PhysWorld.h"
#include "render/IGEO.h"

#include <functional>
#include <memory>

// Pedals, steering and hand brake held where a script sets them, with the reversed flag the
// drive line keeps; no gear-shift requests.
struct ScriptedControls : ICarControls {
    float getSteer() const override { return steer; }
    float getThrottle() const override { return reversed ? brake : throttle; }
    float getBrake() const override { return reversed ? throttle : brake; }
    float getHandBrake() const override { return handBrake; }
    bool setReverse(bool value) override { return reversed = value; }
    bool isReverse() const override { return reversed; }
    bool takeShiftUp() override { return false; }
    bool takeShiftDown() override { return false; }

    float steer = 0, throttle = 0, brake = 0, handBrake = 0;
    bool reversed = false;
};

// A sample car on a flat road plane in a physics world of its own under gravity, stepped as the
// game steps it: whole steps of the world's fixed length, the car's step after each. The car
// starts at rest on its wheels near one end of the plane, heading along it (+z).
class PlaneDrive {
public:
    // Half the plane's side, m: a straight long enough for any top speed run.
    static constexpr float planeHalfSize = 5000;

    explicit PlaneDrive(const Builder::SampleCar& car);
    ~PlaneDrive();
    PlaneDrive(const PlaneDrive&) = delete;
    PlaneDrive& operator=(const PlaneDrive&) = delete;

    // One world step and the car's step.
    void step();
    // Whole steps for the given simulated time.
    void drive(float seconds);
    // Steps until done holds, for at most the given simulated time; false when it never came.
    bool driveUntil(const std::function<bool()>& done, float seconds);

    float stepLength() const { return world_->step(); }
    float simTime() const { return float(world_->simTime()); }
    Vector3 position() const;
    Vector3 velocity() const;
    // The chassis' forward axis in the world.
    Vector3 forward() const;
    float forwardSpeed() const { return velocity().dot(forward()); }
    // The chassis' turning rate about the world's up axis, rad/s, positive turning right.
    float yawRate() const;
    // The velocity of a wheel's centre in the world.
    Vector3 wheelVelocity(const CarWheel& wheel) const;

    ScriptedControls controls;
    Base::RCRef<CarModel> model;

private:
    Base::RCRef<PhysWorld> world_{new PhysWorld};
    std::shared_ptr<IGEO> planeMesh_;
    Base::RCRef<GeomBSP> plane_{new GeomBSP};
};

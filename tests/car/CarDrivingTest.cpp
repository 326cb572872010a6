#include "car/CarFuel.h"
#include "car/CarModel.h"
#include "car/CarTestSupport.h"
#include "car_figures/PlaneDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr float radPerSecondToRpm = 9.549296f;

// The sample hatch at rest on the figures tool's flat plane, driven by scripted controls.
class CarDrivingTest : public testing::Test {
protected:
    CarDrivingTest() : run(std::make_unique<PlaneDrive>(sampleCar("hatch"))) {}

    // Whole steps, each followed by the model's step; perStep runs after each.
    void drive(float seconds, const std::function<void()>& perStep = {}) {
        for (int32_t i = int32_t(seconds / run->stepLength() + 0.5f); i > 0; --i) {
            run->step();
            if (perStep) perStep();
        }
    }
    bool driveUntil(const std::function<bool()>& done, float seconds) {
        return run->driveUntil(done, seconds);
    }
    float forwardSpeed() const { return run->forwardSpeed(); }
    // Relative to where the car was placed.
    Vector3 position() const { return run->position() - placed; }
    Vector3 velocity() const { return run->velocity(); }
    Vector3 forward() const { return run->forward(); }

    // Full throttle to 10 m/s, then the hand brake alone for half a second in the given gear.
    void handBrakeFromTenMetresPerSecond(int32_t gear) {
        pedals().throttle = 1;
        ASSERT_TRUE(driveUntil([&] { return forwardSpeed() >= 10; }, 20));
        pedals().throttle = 0;
        pedals().handBrake = 1;
        model().driveLine.gearbox.gear = gear;
        drive(0.5f);
        EXPECT_EQ(model().driveLine.gearbox.gear, gear);
    }
    std::vector<const CarWheel*> rearWheels() {
        return {&model().chassis.suspRear.wheelLeft, &model().chassis.suspRear.wheelRight};
    }
    float rpm() { return model().driveLine.filteredEngineSpeed * radPerSecondToRpm; }
    CarModel& model() { return *run->model; }
    ScriptedControls& pedals() { return run->controls; }

    std::unique_ptr<PlaneDrive> run;
    const Vector3 placed = run->position();
};

TEST_F(CarDrivingTest, AtRestTheCarSettlesWithTheEngineAtIdle) {
    drive(2);
    const Vector3 start = position();
    drive(1);
    EXPECT_LT((position() - start).length(), 0.005f);
    EXPECT_NEAR(rpm(), model().driveLine.engine.idleRPM, 0.05f * model().driveLine.engine.idleRPM);
    EXPECT_EQ(model().driveLine.gearbox.gear, 0);
    for (CarWheel* wheel : model().chassis.wheels()) EXPECT_TRUE(wheel->contact.inContact);
}

TEST_F(CarDrivingTest, FullThrottleShiftsUpThroughTheGearsStraightAhead) {
    drive(1);
    pedals().throttle = 1;
    std::vector<int32_t> gears;
    drive(10, [&] {
        const int32_t gear = model().driveLine.gearbox.gear;
        if (gears.empty() || gears.back() != gear) gears.push_back(gear);
    });
    ASSERT_GE(gears.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(gears.begin(), gears.begin() + 3),
              (std::vector<int32_t>{1, 2, 3}));
    const float speed = velocity().length();
    EXPECT_GT(speed, 15);
    EXPECT_LT(speed, 35);
    EXPECT_LT(std::fabs(std::atan2(forward().x, forward().z)), 1 * 0.0174533f);
    EXPECT_GT(position().z, 0);
}

TEST_F(CarDrivingTest, TheBrakeHeldAtRestDrivesBackwards) {
    drive(1);
    pedals().brake = 1;
    drive(3);
    EXPECT_EQ(model().driveLine.gearbox.gear, -1);
    EXPECT_LT(forwardSpeed(), -0.5f);
}

TEST_F(CarDrivingTest, FuelBurnsWithTheThrottle) {
    CarFuel tank{10, 0.01f};
    model().driveLine.fuel = &tank;
    drive(1);
    const float idle = tank.fuel;
    pedals().throttle = 1;
    int32_t steps = 0;
    drive(3, [&] { ++steps; });
    // At idle the pedal is up: the idle throttle burns nothing.
    EXPECT_EQ(idle, 10);
    EXPECT_NEAR(10 - tank.fuel, tank.fuelConsumption * float(steps) * run->stepLength(), 1e-4f);
}

TEST_F(CarDrivingTest, TheBrakeStopsTheCarFromTwentyMetresPerSecond) {
    pedals().throttle = 1;
    ASSERT_TRUE(driveUntil([&] { return forwardSpeed() >= 20; }, 20));
    pedals().throttle = 0;
    pedals().brake = 1;
    const Vector3 start = position();
    ASSERT_TRUE(driveUntil([&] { return forwardSpeed() <= 0; }, 10));
    EXPECT_LT((position() - start).length(), 35);
}

// The hand brake holds the rear wheels against the engine only once nothing couples them to it:
// out of gear they lock at once and the car slides on them; in gear the clutch turns them with the
// car until the engine nears idle.
TEST_F(CarDrivingTest, TheHandBrakeLocksTheRearWheelsOutOfGear) {
    handBrakeFromTenMetresPerSecond(0);
    EXPECT_GT(forwardSpeed(), 5);
    for (const CarWheel* wheel : rearWheels()) EXPECT_LT(std::fabs(wheel->getSpinRate()), 0.1f);
}

TEST_F(CarDrivingTest, InGearTheEngineKeepsTheHandBrakedWheelsRolling) {
    handBrakeFromTenMetresPerSecond(1);
    ASSERT_GT(rpm(), model().driveLine.engine.clutchRPM);
    const float rolling = forwardSpeed() / model().chassis.suspRear.wheelLeft.radius;
    for (const CarWheel* wheel : rearWheels()) EXPECT_GT(wheel->getSpinRate(), 0.8f * rolling);
}

TEST_F(CarDrivingTest, FullLeftTurnsLeft) {
    pedals().throttle = 1;
    ASSERT_TRUE(driveUntil([&] { return forwardSpeed() >= 5; }, 10));
    pedals().throttle = 0;
    pedals().steer = -1;
    drive(1);
    EXPECT_LT(forward().x, -0.1f);
    EXPECT_LT(position().x, 0);
    // The left wheel is the inner one: it turns further, by the Ackermann factor.
    const CarSuspFront& front = model().chassis.suspFront;
    const float outer = front.wheelRight.joint->getSteerAngle();
    EXPECT_LT(outer, -0.1f);
    EXPECT_NEAR(front.wheelLeft.joint->getSteerAngle(), outer * front.ackerman, 0.01f);
}

TEST_F(CarDrivingTest, TwoEqualRunsEndTogether) {
    const auto oneRun = [&] {
        drive(1);
        pedals().throttle = 1;
        drive(3);
        return position();
    };
    const Vector3 first = oneRun();
    // A fresh world and car: the same times, other addresses.
    run.reset();
    run = std::make_unique<PlaneDrive>(sampleCar("hatch"));
    EXPECT_LT((oneRun() - first).length(), 0.001f);
}

}  // namespace

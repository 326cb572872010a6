/*
 * Drives the engine and the drive line alone, with no physics world: fake wheels report a chosen
 * spin and add up the torque they get, fake pedals give the input, and a listener notes the shift
 * events. The fixture takes the sample hatch's drive line; a test sets its public fields, steps it
 * with a time and step length of its own choosing, and reads the fields back. As time is only an
 * argument, shift phases can be hit exactly. The fields carry over from step to step, so cases
 * that share a test reset the drive line or overwrite what the last step left.
 */
#include "car/CarDriveLine.h"
#include "car/CarFuel.h"
#include "car/CarTestSupport.h"
#include "car/ICarControls.h"
#include "car/ICarModelListener.h"
#include "car/IDrivenWheel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr float rpmToRadPerSecond = 0.1047198f;

struct FakeWheel : IDrivenWheel {
    float getSpinRate() const override { return spin; }
    float getSpinInertia() const override { return inertia; }
    // Adds to the field rather than replacing it, so it has to be cleared before each step to hold
    // that step's torque alone.
    void addDriveTorque(float torque) override { this->torque += torque; }

    float spin = 0, inertia = 1.2f, torque = 0;
};

// The fields are the physical pedals and the getters their meaning: while reversed, a brake of 1
// is read as a throttle of 1 and a throttle of 1 as a brake of 1.
struct Pedals : ICarControls {
    float getSteer() const override { return 0; }
    float getThrottle() const override { return reversed ? brake : throttle; }
    float getBrake() const override { return reversed ? throttle : brake; }
    float getHandBrake() const override { return 0; }
    bool setReverse(bool value) override { return reversed = value; }
    bool isReverse() const override { return reversed; }
    bool takeShiftUp() override { return false; }
    bool takeShiftDown() override { return false; }

    float throttle = 0, brake = 0;
    bool reversed = false;
};

// Notes each shift event with the step that the test last stored here, as in "opened 8", so that
// one comparison checks kind, order and time.
struct Phases : ICarModelListener {
    void onClutchOpened() override { heard.push_back("opened " + std::to_string(step)); }
    void onGearEngaged() override { heard.push_back("engaged " + std::to_string(step)); }
    void onImpact(PhysBody*, PhysBody*, const GeomContact&) override {}

    int step = 0;
    std::vector<std::string> heard;
};

// The sample hatch's drive line, built and at rest, on two fake rear wheels.
class CarDriveLineTest : public ::testing::Test {
protected:
    // The line is a reference into the model, so the model has to be declared, and thereby built,
    // before it.
    CarDriveLineTest() : model(sampleCarModel(sampleCar("hatch"))), line(model->driveLine) {
        CarModelNode::buildTree(line, true);
        line.reset();
        line.drivenLeft = &left;
        line.drivenRight = &right;
    }

    void step(float t, float h = 0.01f) {
        left.torque = right.torque = 0;
        line.step(pedals, &phases, t, h);
    }
    // The torque the clutch passed in the last step, from the engine's balance.
    float clutchTorque(float engineTorque) const {
        // What the engine makes but doesn't spend on its own acceleration has left through the
        // clutch: 100 Nm made, with an inertia of 0.2 and an acceleration of 495, leaves 1 Nm
        // passed on.
        return engineTorque - line.engineAcceleration * line.engine.inertia;
    }
    void setRpm(float rpm) { line.engineSpeed = rpm * rpmToRadPerSecond; }

    Base::RCRef<CarModel> model;
    CarDriveLine& line;
    FakeWheel left, right;
    Pedals pedals;
    Phases phases;
};

TEST(CarEngine, TorqueCurveInterpolatesBetweenItsPointsAndIsZeroOutside) {
    CarEngine engine;
    engine.maxTorque = 100;
    engine.numPoints = 3;
    const float rpm[] = {1000, 2000, 4000}, torque[] = {0.5f, 1, 0.8f};
    std::copy(rpm, rpm + 3, engine.pointRPM);
    std::copy(torque, torque + 3, engine.pointNTorque);
    // 1500 lies halfway between the factors 0.5 and 1, which gives 0.75 * 100 = 75; 3999 gives
    // (0.8 + 0.2 / 2000) * 100 = 80.01. The first point belongs to the curve, the last does not:
    // at 4000 the torque is already 0.
    const struct {
        float rpm, torque;
    } cases[] = {{500, 0}, {1000, 50}, {1500, 75}, {2000, 100}, {3000, 90}, {3999, 80.01f},
                 {4000, 0}, {9000, 0}};
    for (const auto& c : cases) EXPECT_NEAR(engine.torqueAt(c.rpm), c.torque, 1e-3f) << c.rpm;
}

TEST_F(CarDriveLineTest, TheIdleThrottleHoldsTheEngineAtIdle) {
    const CarEngine& engine = line.engine;
    ASSERT_GT(engine.idleThrottle, 0);
    ASSERT_LT(engine.idleThrottle, 0.5f);
    const float braking = engine.brakingAt(engine.idleRPM);
    // The throttle blends between braking and full torque. With -20 braking and 80 at full
    // throttle, an idle throttle of 0.2 gives 100 * 0.2 - 20 = 0, so the speed holds.
    EXPECT_NEAR((engine.torqueAt(engine.idleRPM) - braking) * engine.idleThrottle + braking, 0,
                1e-4f);
    // In neutral with the pedal up the engine keeps to idle.
    for (int i = 0; i < 200; ++i) {
        step(float(i) * 0.01f);
        // 9.549296 turns rad/s back into rpm. Each of the 200 steps is held to 1 % of idle, so a
        // slow drift fails as well as a jump.
        ASSERT_NEAR(line.engineSpeed * 9.549296f, engine.idleRPM, 0.01f * engine.idleRPM) << i;
    }
    EXPECT_EQ(line.gearbox.gear, 0);
}

TEST_F(CarDriveLineTest, TheCentrifugalClutchGripsFromIdleToClutchSpeed) {
    // A weak clutch slips at every speed, so that it passes its limit times the engagement.
    line.clutch.maxTorque = 1;
    pedals.throttle = 1;
    const CarEngine& engine = line.engine;
    const float idle = engine.idleRPM, full = engine.clutchRPM;
    // The engagement rises in a straight line from 0 at idle to 1 at clutchRPM and stays at 1
    // above it.
    const struct {
        float rpm, engagement;
    } cases[] = {{idle, 0}, {(idle + full) / 2, 0.5f}, {full, 1}, {full + 1000, 1}};
    for (const auto& c : cases) {
        // The step of the case before has engaged first gear and moved the engine speed, so each
        // case starts from rest again.
        line.reset();
        setRpm(c.rpm);
        step(0);
        ASSERT_EQ(line.gearbox.gear, 1);
        // With a limit of 1 the torque passed is the engagement itself. Full throttle makes
        // torqueAt the engine's whole torque for the balance.
        EXPECT_NEAR(clutchTorque(engine.torqueAt(c.rpm)), c.engagement, 2e-3f) << c.rpm;
    }
}

TEST_F(CarDriveLineTest, AtRestTheThrottleEngagesFirstOrReverseAtOnce) {
    // A throttle of 0.4 leaves the car in neutral and 0.6 engages a gear, so the threshold lies
    // between them.
    const struct {
        bool reversed;
        float throttle;
        int32_t gear;
    } cases[] = {{false, 0.4f, 0}, {false, 0.6f, 1}, {true, 0.6f, -1}};
    for (const auto& c : cases) {
        line.reset();
        pedals.reversed = c.reversed;
        (c.reversed ? pedals.brake : pedals.throttle) = c.throttle;
        (c.reversed ? pedals.throttle : pedals.brake) = 0;
        step(0);
        EXPECT_EQ(line.gearbox.gear, c.gear) << c.reversed << " " << c.throttle;
        // No timed shift has begun: the gear was engaged within the single step.
        EXPECT_EQ(line.shiftState, 0);
    }
}

TEST_F(CarDriveLineTest, AtRestTheBrakeSelectsReverseAndTheThrottleForwardAgain) {
    // The pedals swap with the flag: what was the brake becomes the throttle of the next step.
    const struct {
        float throttle, brake;
        bool reversed;
        int32_t gear;
    } steps[] = {{0, 1, true, 0}, {0, 1, true, -1}, {1, 0, false, 0}, {1, 0, false, 1}};
    float t = 0;
    // Each change takes two steps. In the first the pedal still counts as the brake, so it flips
    // the flag and leaves neutral; in the second the same pedal, still held, is read as the
    // throttle and engages the gear.
    for (const auto& s : steps) {
        pedals.throttle = s.throttle;
        pedals.brake = s.brake;
        // Keeps the car at rest for each step, whatever the step before did to the shaft.
        line.shaftSpeed = 0;
        step(t += 0.01f);
        EXPECT_EQ(pedals.reversed, s.reversed) << t;
        EXPECT_EQ(line.gearbox.gear, s.gear) << t;
    }
}

TEST_F(CarDriveLineTest, AnUpshiftCutsTheTorqueAndRunsItsThreeTimedPhases) {
    line.clutch.maxTorque = 0;  // a free engine shows its own torque in its acceleration
    pedals.throttle = 1;
    line.gearbox.gear = 1;
    // Just above first gear's upshift speed, in the raw and the filtered value alike, so that the
    // first step starts the shift. The wheels get the same spin to match the shaft.
    line.shaftSpeed = line.filteredShaftSpeed = line.upshiftSpeed[1] + 1;
    left.spin = right.spin = line.shaftSpeed;
    setRpm(4000);
    // Times that the steps hit exactly.
    const float h = 1.0f / 64;
    line.clutch.time2Declutch = 0.125f;
    line.gearbox.time2Shift = 0.25f;
    line.clutch.time2Clutch = 0.375f;
    // In steps of 1/64 s the phases last 8, 16 and 24 steps, which end at 8, 24 and 48. These
    // times are exact binary fractions, so no rounding moves an event to the next step.
    const int opened = 8, engaged = 24, done = 48;
    for (int i = 0; i <= done; ++i) {
        phases.step = i;
        step(float(i) * h, h);
        if (i < done) {
            // The clutch limit is 0, so any torque of the engine would show here as acceleration.
            // Step 48 is left out because the shift ends in it.
            EXPECT_EQ(line.engineAcceleration, 0) << i;
            EXPECT_EQ(line.gearbox.gear, i < engaged ? 1 : 2) << i;
        }
    }
    EXPECT_EQ(line.shiftState, 0);
    EXPECT_EQ(phases.heard, (std::vector<std::string>{"opened " + std::to_string(opened),
                                                      "engaged " + std::to_string(engaged)}));
    // Full grip again: the engine's torque is back.
    phases.step = done + 1;
    step(float(done + 1) * h, h);
    EXPECT_GT(line.engineAcceleration, 0);
}

TEST_F(CarDriveLineTest, RequestsMoveTheTargetOrResumeDeclutchingAtTheEngagementReached) {
    const CarClutch& clutch = line.clutch;
    line.gearbox.gear = 2;
    line.requestShift(1, 1);
    EXPECT_EQ(line.shiftState, 1);
    EXPECT_EQ(line.shiftStart, 1);
    EXPECT_EQ(line.targetGear, 3);
    // While declutching or shifting, a new request changes the target alone: the later time 1.1
    // must not restart the phase.
    for (int32_t state : {1, 2}) {
        line.shiftState = state;
        line.requestShift(-1, 1.1f);
        EXPECT_EQ(line.shiftState, state);
        EXPECT_EQ(line.shiftStart, 1);
    }
    EXPECT_EQ(line.targetGear, 1);
    // Engaging for 40 % of its time: declutching resumes 60 % of the way open.
    line.shiftState = 3;
    line.shiftStart = 2;
    const float t = 2 + 0.4f * clutch.time2Clutch;
    line.requestShift(1, t);
    EXPECT_EQ(line.shiftState, 1);
    // Counted from gear 2, which is still engaged, and not from the old target 1, which would give
    // 2.
    EXPECT_EQ(line.targetGear, 3);
    // The start is set back in time so that the phase is already 60 % done at t. With a
    // time2Declutch of 0.2 s it lies 0.12 s before t and 0.08 s remain.
    EXPECT_NEAR(line.shiftStart, t - 0.6f * clutch.time2Declutch, 1e-5f);
}

TEST_F(CarDriveLineTest, FuelBurnsWithTheThrottleAndAnEmptyTankCutsItInThatStep) {
    line.clutch.maxTorque = 0;
    pedals.throttle = 1;
    CarFuel tank{0, 0.5f};
    line.fuel = &tank;
    // One step burns 0.5 * 0.25 = 0.125. A tank that holds just that much ends at 0 and already
    // counts as empty; one with 0.1 stops at 0 instead of going negative.
    const struct {
        float fuel, left;
        bool runs;
    } cases[] = {{1, 0.875f, true}, {0.125f, 0, false}, {0.1f, 0, false}};
    for (const auto& c : cases) {
        line.reset();
        setRpm(3000);
        tank.fuel = c.fuel;
        step(0, 0.25f);
        EXPECT_EQ(tank.fuel, c.left) << c.fuel;
        EXPECT_EQ(line.engineAcceleration > 0, c.runs) << c.fuel;
    }
}

TEST_F(CarDriveLineTest, ShiftSpeedsAreWhereTheLowerGearsWheelTorqueFallsBelowTheHighers) {
    const CarEngine& engine = line.engine;
    const int32_t n = engine.numPoints;
    for (int32_t gear = 1; gear < 5; ++gear) {
        const float a = line.overallRatio(gear), b = line.overallRatio(gear + 1);
        // The first shaft speed where both gears are past the curve's first segment and the
        // lower gear pulls less.
        float crossing = 0;
        // s is the shaft speed in rpm, so s times a ratio is the engine speed in that gear. The
        // search ends where the lower gear reaches the curve's last point.
        for (float s = engine.pointRPM[1] / b; s < engine.pointRPM[n - 1] / a; s += 0.01f)
            if (s * a >= engine.pointRPM[1] && engine.torqueAt(s * a) * a <
                                                   engine.torqueAt(s * b) * b) {
                crossing = s;
                break;
            }
        ASSERT_GT(crossing, 0) << gear;
        // The engine speed lockRPM caps the shift: with 6000 and a ratio of 12 the shaft speed is
        // at most 500 rpm, even if the curves cross later.
        const float expected = std::min(crossing, engine.lockRPM / a);
        EXPECT_NEAR(line.computeShiftSpeed(a, b), expected, 0.02f) << gear;
        EXPECT_NEAR(line.upshiftSpeed[gear], expected * rpmToRadPerSecond, 0.01f) << gear;
        // The downshift lies 750 engine rpm, taken in the higher gear, below the upshift, so that
        // an upshift isn't undone at once. With b = 7.5 that is 100 rpm at the shaft.
        EXPECT_NEAR(line.downshiftSpeed[gear + 1],
                    (expected - 750 / b) * rpmToRadPerSecond, 0.01f) << gear;
    }
    // First gear has no lower gear to fall to and fifth no higher one, so their limits are values
    // that a forward speed can't pass.
    EXPECT_EQ(line.downshiftSpeed[1], 0);
    EXPECT_GT(line.upshiftSpeed[5], 1e38f);
}

TEST_F(CarDriveLineTest, CurvesThatNeverCrossGiveNoShiftSpeed) {
    CarEngine& engine = line.engine;
    // With a flat curve the wheel torque depends on the ratio alone, so 10 beats 5 from the start
    // and there is no crossing to find; 0 reports that.
    std::fill(engine.pointNTorque, engine.pointNTorque + engine.numPoints, 1.0f);
    // The higher ratio pulls harder at every speed.
    EXPECT_EQ(line.computeShiftSpeed(5, 10), 0);
}

}  // namespace

/*
 * Checks the tyre's friction by itself: a slip is written straight into the tyre, and the limits
 * and trail that come back are compared with the friction ellipse, the full-slide limits and the
 * symmetry between left and right. The last test reaches the slip through relax instead and checks
 * where it settles.
 */
#include "car/CarTestSupport.h"
#include "car/CarTire.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The sample hatch's front left tyre, built.
class CarTireTest : public ::testing::Test {
protected:
    CarTireTest()
        : model(sampleCarModel(sampleCar("hatch"))), tire(model->chassis.suspFront.wheelLeft.tire) {
        tire.build();
    }

    CarTire::Friction at(float slipLong, float slipLat) {
        tire.slipLong = slipLong;
        tire.slipLat = slipLat;
        return tire.computeFriction();
    }

    // Declared before tire, because members are initialised in this order and tire refers into the
    // model that this reference keeps alive.
    Base::RCRef<CarModel> model;
    CarTire& tire;
};

TEST_F(CarTireTest, FullSlideLimitsComeFromFrictionOverStiffness) {
    // The friction term is part of the denominator, so with positive constants this limit stays
    // below 1: friction 1 and stiffness 27 give 3 / 30 = 0.1. The lateral limit has no such bound.
    EXPECT_FLOAT_EQ(tire.slideLong, 3 * tire.frictLong / (tire.stiffLong + 3 * tire.frictLong));
    EXPECT_FLOAT_EQ(tire.slideLat, 3 * tire.frictLat / tire.stiffLat);
    EXPECT_GT(tire.slideLong, 0);
    EXPECT_LT(tire.slideLong, 1);
}

TEST_F(CarTireTest, WithoutSlipThereIsNoForceAndTheTrailIsTheStiffnessRatio) {
    const CarTire::Friction f = at(0, 0);
    EXPECT_EQ(f.longLimit, 0);
    EXPECT_EQ(f.latLimit, 0);
    EXPECT_FLOAT_EQ(f.trail, -tire.stiffAlign / tire.stiffLat);
}

TEST_F(CarTireTest, FullSlidingLiesOnTheFrictionEllipseWithoutTrail) {
    const float sx = tire.slideLong, sy = tire.slideLat;
    // Each case reaches its limit in at least one direction: the third by its longitudinal slip
    // alone, the last by its lateral slip alone.
    const struct {
        float slipLong, slipLat;
    } cases[] = {{sx, 0}, {-sx, 0}, {sx * 1.5f, sy * 0.2f}, {0, sy}, {0.1f * sx, -2 * sy}};
    for (const auto& c : cases) {
        const CarTire::Friction f = at(c.slipLong, c.slipLat);
        EXPECT_EQ(f.trail, 0) << c.slipLong << " " << c.slipLat;
        const float x = f.longLimit / tire.frictLong, y = f.latLimit / tire.frictLat;
        EXPECT_NEAR(x * x + y * y, 1, 1e-5f) << c.slipLong << " " << c.slipLat;
        // The force opposes the slip.
        EXPECT_LE(f.longLimit * c.slipLong, 0);
        EXPECT_LE(f.latLimit * c.slipLat, 0);
    }
}

TEST_F(CarTireTest, TheLateralForceIsOddInTheLateralSlip) {
    for (float sx : {0.0f, 0.3f * tire.slideLong, -0.5f * tire.slideLong})
        for (float fraction : {0.1f, 0.5f, 0.9f, 1.5f}) {
            const float sy = fraction * tire.slideLat;
            const CarTire::Friction plus = at(sx, sy), minus = at(sx, -sy);
            EXPECT_FLOAT_EQ(plus.latLimit, -minus.latLimit) << sx << " " << sy;
            EXPECT_FLOAT_EQ(plus.longLimit, minus.longLimit) << sx << " " << sy;
            EXPECT_FLOAT_EQ(plus.trail, minus.trail) << sx << " " << sy;
        }
}

TEST_F(CarTireTest, RelaxationUnderASteadySlideTendsToTheSlipRatio) {
    const struct {
        float vx, vy, rolling;
    } cases[] = {{0.5f, 0, 10}, {-1, 0.3f, 20}, {0.2f, -0.4f, -5}};
    for (const auto& c : cases) {
        tire.reset();
        // These steps make 20 seconds, enough to settle. The sign follows the slide and not the
        // rolling: {0.2, -0.4} at -5 settles at -0.04 and 0.08.
        for (int i = 0; i < 2000; ++i) tire.relax(c.vx, c.vy, c.rolling, 0.01f);
        EXPECT_NEAR(tire.slipLong, -c.vx / std::fabs(c.rolling), 1e-5f) << c.vx;
        EXPECT_NEAR(tire.slipLat, -c.vy / std::fabs(c.rolling), 1e-5f) << c.vy;
    }
}

}  // namespace

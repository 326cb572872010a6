/*
 * Checks the driving rules as plain functions of their arguments, with no level or game started.
 * The speeding timer and the police sight are state the caller keeps: the tests feed each result
 * into the next call, one frame at a time, to check when a fine or a catch falls due. The fuel and
 * towing tests run tables of cases chosen on both sides of a limit, such as 500 and 499 roubles.
 * The Russian texts are compared whole, so rewording one in the rules fails here.
 */
#include "game/DrivingRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace DrivingRules;

namespace {

// The speeding timer after that many 1/60 s frames of speeding (or not) from a start.
float afterFrames(float timer, bool speeding, int frames) {
    // Adding up rounded steps, as a running game does, leaves a sum that can differ slightly from
    // frames / 60.
    for (int i = 0; i < frames; ++i) timer = nextSpeedingTimer(timer, speeding, 1.0f / 60);
    return timer;
}

TEST(SpeedingTimer, RisesWhileSpeedingUpToFiveSecondsAndFallsToZero) {
    // 4.95 + 0.1 would be 5.05 and 0.05 - 0.1 would be -0.05, so these two steps meet the ends of
    // the range; the next two show the plain rate of one second per second.
    EXPECT_FLOAT_EQ(nextSpeedingTimer(4.95f, true, 0.1f), 5.0f);
    EXPECT_FLOAT_EQ(nextSpeedingTimer(0.05f, false, 0.1f), 0.0f);
    EXPECT_FLOAT_EQ(nextSpeedingTimer(2.0f, true, 0.5f), 2.5f);
    EXPECT_FLOAT_EQ(nextSpeedingTimer(2.0f, false, 0.5f), 1.5f);
}

TEST(SpeedingTimer, FinesOnlyPastFourPointNineAndDropsBelowItSoonAfterSlowing) {
    EXPECT_FALSE(speedingFinable(afterFrames(0, true, 294))) << "4.9 s";
    EXPECT_TRUE(speedingFinable(afterFrames(0, true, 297))) << "4.95 s";
    // Twenty seconds of speeding still leave 5 s, so the fall starts from the cap: 5 frames later
    // the timer is about 4.917, 7 frames later about 4.883, either side of 4.9.
    const float capped = afterFrames(0, true, 60 * 20);
    EXPECT_FLOAT_EQ(capped, speedingTimerMax);
    EXPECT_TRUE(speedingFinable(afterFrames(capped, false, 5))) << "0.083 s after slowing";
    EXPECT_FALSE(speedingFinable(afterFrames(capped, false, 7))) << "0.117 s after slowing";
}

TEST(PoliceSight, CatchesAfterFiveSecondsInFullSightAndStaysWithinItsBar) {
    float sight = 0;
    int frames = 0;
    while (!watchByPolice(sight, 1.0f, 1.0f / 60) && frames < 1000) ++frames;
    // The loop counts only the calls that returned false, so the catching call is the one added
    // here. Its bound of 1000 turns a catch that never comes into a failure instead of a hang.
    EXPECT_EQ(frames + 1, 300) << "caught in the frame that completes 5 s";
    for (int i = 0; i < 600; ++i) EXPECT_TRUE(watchByPolice(sight, 1.0f, 1.0f / 60));
    EXPECT_FLOAT_EQ(sight, catchAfter) << "the bar never outgrows its 128 pixels";

    // Just short of full sight the bar already falls by the whole elapsed second, from 5 to 4; the
    // 10 s step after it stops at 0 rather than going to -6.
    EXPECT_FALSE(watchByPolice(sight, 0.99f, 1.0f)) << "0.99 is not full sight";
    EXPECT_FLOAT_EQ(sight, 4.0f);
    EXPECT_FALSE(watchByPolice(sight, 0.5f, 10.0f));
    EXPECT_FLOAT_EQ(sight, 0.0f);
}

TEST(Fines, FineTheRedLightBeforeSpeedingAndNothingWhenNothingIsPending) {
    // With both bits set a single fine comes back, the red light's 300, not the sum of 400.
    const std::optional<Fine> both = fineFor(redLightViolation | speedingViolation);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->violation, redLightViolation);
    EXPECT_EQ(both->amount, 300);
    EXPECT_EQ(both->text, u"Штраф за проезд на запрещающий сигнал светофора 300");
    const std::optional<Fine> speeding = fineFor(speedingViolation);
    ASSERT_TRUE(speeding);
    EXPECT_EQ(speeding->amount, 100);
    EXPECT_EQ(speeding->text, u"Штраф за превышение скорости 100");
    EXPECT_FALSE(fineFor(0));
}

TEST(FuelWindowLimits, MoreStopsAtTheFreeTankAndAtWhatTheMoneyPays) {
    struct Case {
        float litres, fuel, tank;
        int32_t money;
        float expected;
    } cases[] = {
        {0, 10, 40, 1000, 1},   // one more
        {29.5f, 10, 40, 1000, 30},  // the tank's free volume
        {30, 10, 40, 1000, 30},
        {1, 10, 40, 30, 1.5f},  // 30 roubles pay for 1.5 L
        {1.5f, 10, 40, 30, 1.5f},
        {0, 40, 40, 1000, 0},   // a full tank
        {0, 10, 40, 0, 0},      // no money
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(moreLitres(c.litres, c.fuel, c.tank, c.money), c.expected)
            << c.litres << " L, " << c.fuel << "/" << c.tank << " L, " << c.money << " roubles";
        // Whatever amount is offered must be payable: 1.5 L costs exactly the 30 roubles of its
        // row.
        EXPECT_LE(litresPrice(moreLitres(c.litres, c.fuel, c.tank, c.money)), c.money);
    }
    EXPECT_FLOAT_EQ(fewerLitres(2.5f), 1.5f);
    EXPECT_FLOAT_EQ(fewerLitres(0.5f), 0);
    EXPECT_FLOAT_EQ(fewerLitres(0), 0);
    EXPECT_EQ(litresPrice(1.5f), 30);
    // At 20 roubles a litre this is 20.8, and the fraction is dropped.
    EXPECT_EQ(litresPrice(1.04f), 20) << "whole roubles";
}

TEST(TowingOffer, TextAndButtonsByCauseAndMoney) {
    const std::u16string toGarage =
        u"эвакуировать[да] за 500 руб или потерять автомобиль[нет], ESC - отмена?";
    struct Case {
        TowingCause cause;
        int32_t money;
        std::u16string text;
        bool yes, no;
    } cases[] = {
        {TowingCause::stuck, 500, toGarage, true, true},
        {TowingCause::stuck, 499, u"нехватка средств для эвакуирования. Автомобиль потерян!",
         false, true},
        {TowingCause::asked, 500, toGarage, true, true},
        {TowingCause::asked, 499,
         u"нехватка средств для эвакуирования. Потерять автомобиль[да]?", true, false},
        {TowingCause::noFuel, 500,
         u"Бензин закончился! Эвакуировать[да] за 500 руб или потерять автомобиль[нет]?", true,
         true},
        {TowingCause::noFuel, 0,
         u"Бензин закончился! Нехватка средств для эвакуирования. Автомобиль потерян", true,
         false},
    };
    // 500 roubles is the towing price, so 499 is the largest sum that cannot pay it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.cause) << ", " << c.money << " roubles");
        const TowingOffer offer = towingOffer(c.cause, c.money);
        EXPECT_EQ(offer.text, c.text);
        EXPECT_EQ(offer.yesShown, c.yes);
        EXPECT_EQ(offer.noShown, c.no);
    }
}

// Button 0 is yes and 1 is no. Running out of fuel only changes where a paid tow ends; the 5000
// rouble rows show that a no loses the car however much money there is.
TEST(TowingOutcome, YesWithTheMoneyTowsAndEverythingElseLosesTheCar) {
    struct Case {
        bool outOfFuel;
        int32_t money, button;
        TowingOutcome expected;
    } cases[] = {
        {false, 500, 0, TowingOutcome::toGarage},
        {true, 500, 0, TowingOutcome::toStation},
        {false, 499, 0, TowingOutcome::carLost},
        {true, 499, 0, TowingOutcome::carLost},
        {false, 5000, 1, TowingOutcome::carLost},
        {true, 5000, 1, TowingOutcome::carLost},
    };
    for (const Case& c : cases)
        EXPECT_EQ(towingOutcome(c.outOfFuel, c.money, c.button), c.expected)
            << c.outOfFuel << ", " << c.money << " roubles, button " << c.button;
}

}  // namespace

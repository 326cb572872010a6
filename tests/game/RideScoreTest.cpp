/*
 * Feeds a RideScore with a car whose speed, drift counter and pedestrian flag are set by hand, and
 * checks what one accumulate call adds. The sum and captions describe the latest step alone, while
 * totals go on adding up under each caption until they are cleared. A drift is a growth of the
 * shared driftCounter since the last look, so the fixture resets the shared state around each
 * test.
 */
#include <gtest/gtest.h>

#include "car/Car.h"
#include "car/CarSharedState.h"
#include "game/GameProcess.h"
#include "game/RideScore.h"

namespace {

class RideScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        CarSharedState::reset();
        GameProcess::reset();
        // driveAt writes through the model, so it must exist before a test body runs.
        car->model = CarModel::create();
    }
    void TearDown() override {
        CarSharedState::reset();
        GameProcess::reset();
    }

    // Metres per second along the road.
    void driveAt(float speed) { car->model->driveLine.filteredShaftSpeed = speed / 0.3f; }
    void drift() { CarSharedState::instance().driftCounter += 1; }

    Base::RCRef<Car> car{new Car};
    RideScore score;
};

using Captions = std::vector<std::u16string>;

}  // namespace

TEST_F(RideScoreTest, DriftingFastEarnsBothAndSpeedIsTheLastCaption) {
    driveAt(45);
    drift();
    score.accumulate(*car, nullptr, 0.01f);
    // The step's sum joins both earnings: 0.3 for drift and 0.2 for speed.
    EXPECT_FLOAT_EQ(score.sum, 0.5f);
    EXPECT_EQ(score.captions, (Captions{u"Дрифт", u"Скорость"}));
    EXPECT_FLOAT_EQ(score.totals[u"Дрифт"], 0.3f);
    EXPECT_FLOAT_EQ(score.totals[u"Скорость"], 0.2f);

    // The counter has not grown since: no drift; reversing as fast still counts.
    driveAt(-45);
    score.accumulate(*car, nullptr, 0.01f);
    EXPECT_EQ(score.captions, Captions{u"Скорость"});
    EXPECT_FLOAT_EQ(score.totals[u"Дрифт"], 0.3f);
    EXPECT_FLOAT_EQ(score.totals[u"Скорость"], 0.4f);

    // 45 m/s earned and 40 does not, so the threshold lies between them.
    driveAt(40);
    score.accumulate(*car, nullptr, 0.01f);
    EXPECT_TRUE(score.captions.empty());
    EXPECT_EQ(score.sum, 0);
}

TEST_F(RideScoreTest, ARunOverPedestrianAddsAHundredOnce) {
    car->pedestrianKilled = true;
    score.accumulate(*car, nullptr, 0.5f);
    EXPECT_FLOAT_EQ(score.sum, 100);
    EXPECT_EQ(score.captions, Captions{u"Наезд"});
    // accumulate takes the flag down itself, which keeps the next step from counting the same
    // pedestrian again.
    EXPECT_FALSE(car->pedestrianKilled);
    score.accumulate(*car, nullptr, 0.5f);
    EXPECT_EQ(score.sum, 0);
    EXPECT_FLOAT_EQ(score.totals[u"Наезд"], 100);
}

TEST_F(RideScoreTest, RotateAndEvadeNeverAppearAndTotalsClear) {
    ASSERT_EQ(score.items.size(), 5u);
    EXPECT_EQ(score.totals.size(), 5u);
    driveAt(60);
    for (int32_t step = 0; step < 10; ++step) {
        drift();
        car->pedestrianKilled = step % 2 == 0;
        score.accumulate(*car, nullptr, 0.01f);
        for (const std::u16string& caption : score.captions) {
            EXPECT_NE(caption, u"Rotate!");
            EXPECT_NE(caption, u"Evade!");
        }
    }
    EXPECT_EQ(score.totals[u"Rotate!"], 0);
    EXPECT_EQ(score.totals[u"Evade!"], 0);
    score.clearTotals();
    for (const auto& [name, total] : score.totals) EXPECT_EQ(total, 0);
}

TEST_F(RideScoreTest, StartingARideForgetsTheDriftBeforeIt) {
    drift();
    score.totals[u"Скорость"] = 7;
    // start() takes the counter as it stands, 1 here, as its baseline; only the later growth to 2
    // is a drift.
    score.start();
    EXPECT_EQ(score.totals[u"Скорость"], 0);
    score.accumulate(*car, nullptr, 0.01f);
    EXPECT_TRUE(score.captions.empty());
    drift();
    score.accumulate(*car, nullptr, 0.01f);
    EXPECT_EQ(score.captions, Captions{u"Дрифт"});
}

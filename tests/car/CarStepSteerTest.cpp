/*
 * Drives the sample cars through a table of steering key presses and checks how far a tap turns
 * them and that they don't spin. A car's name is the test parameter: it finds the car and its
 * figure ranges, and also labels the test.
 */
#include "builder/SampleCars.h"
#include "car/CarTestSupport.h"
#include "car_figures/CarFigureRanges.h"
#include "car_figures/StepSteer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> sampleCarNames() {
    std::vector<std::string> names;
    for (const Builder::SampleCar& car : Builder::sampleCars()) names.push_back(car.name);
    return names;
}

// Cutting to three characters turns "0.300000" into "0.3", which suits holds under 10 s.
std::string described(const StepSteer& steer) {
    return std::to_string(int(steer.speed)) + " km/h, key held " +
           std::to_string(steer.holdSeconds).substr(0, 3) + " s, throttle " +
           (steer.throttleHeld ? "held" : "lifted");
}

// Each sample car on the flat plane, a steering key pressed through the game's control ramp at
// town speeds as a player presses it.
class CarStepSteerTest : public testing::TestWithParam<std::string> {};

TEST_P(CarStepSteerTest, ATapTurnsALittleAndFullLockNeverSpins) {
    const Builder::SampleCar& car = sampleCar(GetParam());
    const CarFigureRanges& ranges = figureRangesOf(car.name);
    for (const StepSteer& steer : stepSteerTable()) {
        const StepSteerTrace trace = measureStepSteer(car, steer);
        // The match is exact, so a row must carry townTap's very values to get the tap checks. The
        // throttle isn't compared.
        const bool townTapped = steer.speed == townTap.speed &&
                                steer.holdSeconds == townTap.holdSeconds;
        if (townTapped) {
            EXPECT_TRUE(tapHeadingSpan.holds(trace.heading))
                << described(steer) << ": turned " << trace.heading << " degrees";
            // This must stop the test, since the next check dereferences the optional.
            ASSERT_TRUE(trace.backToStraight) << described(steer) << ": never straight again";
            EXPECT_TRUE(backToStraightSpan.holds(*trace.backToStraight))
                << described(steer) << ": straight again " << *trace.backToStraight
                << " s after the release";
        }
        // A real sports car's first gear slides its tail round on full throttle.
        if (steer.throttleHeld && trace.gear == 1 && ranges.spinsOnFirstGearThrottle) continue;
        // Rows skipped above miss only these two slip limits; their tap checks have already run.
        EXPECT_LE(trace.worstBodySlip, spinBodySlip)
            << described(steer) << ": the heading ran beyond the path";
        EXPECT_LE(trace.worstRearSlip, spinRearSlip)
            << described(steer) << ": the rear axle slid";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleCars, CarStepSteerTest, testing::ValuesIn(sampleCarNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // no duplicates, which binds the sample cars' names.
                             return info.param;
                         });

}  // namespace

/*
 * Measures every sample car on the flat plane and holds the four figures to the spans set for that
 * car. The table of spans is then checked by itself: it must name the same cars in the same order
 * as the catalogue, and its spans must keep the micro slowest and the roadster quickest. A new
 * sample car therefore needs its spans at the matching place in the table.
 */
#include "builder/SampleCars.h"
#include "car/CarTestSupport.h"
#include "car_figures/CarFigureRanges.h"
#include "car_figures/CarFigures.h"
#include "core/base/Errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds the parameterized suite, so it is called while the tests are being set up, before any
// fixture exists.
std::vector<std::string> sampleCarNames() {
    std::vector<std::string> names;
    for (const Builder::SampleCar& car : Builder::sampleCars()) names.push_back(car.name);
    return names;
}

void expectWithin(const char* figure, std::optional<float> value, const FigureRange& range) {
    // A fatal failure leaves this helper only: the empty value is not read, and the caller goes on
    // to the other figures.
    ASSERT_TRUE(value) << figure << " never reached";
    EXPECT_TRUE(range.holds(*value))
        << figure << " " << *value << " outside " << range.low << "-" << range.high;
}

// Each sample car driven on the flat plane as the figures tool drives it.
class CarFiguresTest : public testing::TestWithParam<std::string> {};

TEST_P(CarFiguresTest, EveryFigureLiesInTheSpanOfItsKind) {
    const CarFigureRanges& ranges = figureRangesOf(GetParam());
    const CarFigures figures = measureCarFigures(sampleCar(GetParam()));
    expectWithin("0-100 km/h", figures.zeroToHundred, ranges.zeroToHundred);
    expectWithin("top speed", figures.topSpeed, ranges.topSpeed);
    expectWithin("braking distance", figures.brakingDistance, ranges.brakingDistance);
    expectWithin("turning circle", figures.turningCircle, ranges.turningCircle);
}

INSTANTIATE_TEST_SUITE_P(SampleCars, CarFiguresTest, testing::ValuesIn(sampleCarNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // The car's name becomes part of the test's name, where GoogleTest
                             // takes only letters, digits and underscores and wants no duplicates.
                             return info.param;
                         });

TEST(CarFigureRanges, EverySampleCarHasItsSpansInCatalogueOrder) {
    std::vector<std::string> named;
    for (const CarFigureRanges& entry : carFigureRanges()) {
        named.push_back(entry.car);
        for (const FigureRange& range : {entry.zeroToHundred, entry.topSpeed,
                                         entry.brakingDistance, entry.turningCircle}) {
            EXPECT_GT(range.low, 0) << entry.car;
            EXPECT_LT(range.low, range.high) << entry.car;
        }
    }
    // Comparing whole lists catches a missing car, an extra one and a changed order alike.
    EXPECT_EQ(named, sampleCarNames());
    try {
        figureRangesOf("bus");
        // Reached only if the call did not throw.
        ADD_FAILURE() << "no error";
    } catch (const Base::Errors::Simple& error) {
        EXPECT_STREQ(error.what(), "No figure ranges for the car \"bus\"");
    }
}

// Whatever each car measures within its spans, the micro is the slowest, the roadster the
// quickest.
TEST(CarFigureRanges, TheMicroIsSlowestAndTheRoadsterQuickest) {
    const CarFigureRanges& micro = figureRangesOf("micro");
    const CarFigureRanges& roadster = figureRangesOf("roadster");
    for (const CarFigureRanges& other : carFigureRanges()) {
        if (other.car != "micro") {
            // The spans may not even touch: if the micro's runs from 18 to 22 s, every other must
            // end below 18. Any two measurements within their spans then keep this order.
            EXPECT_GT(micro.zeroToHundred.low, other.zeroToHundred.high) << other.car;
            EXPECT_LT(micro.topSpeed.high, other.topSpeed.low) << other.car;
        }
        if (other.car != "roadster") {
            EXPECT_LT(roadster.zeroToHundred.high, other.zeroToHundred.low) << other.car;
            EXPECT_GT(roadster.topSpeed.low, other.topSpeed.high) << other.car;
        }
    }
}

TEST(SampleCarFigures, TheOffroadIsTheHeaviest) {
    const float offroad = sampleCarModel(sampleCar("offroad"))->chassis.mass;
    for (const Builder::SampleCar& car : Builder::sampleCars()) {
        // The comparison is strict, so the car would fail against itself.
        if (car.name == "offroad") continue;
        EXPECT_GT(offroad, sampleCarModel(car)->chassis.mass) << car.name;
    }
}

}  // namespace

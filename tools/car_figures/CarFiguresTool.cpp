// Drives each sample car on a flat plane and prints its figures beside the spans real cars of its
// kind reach: 0-100 km/h time, top speed, braking distance from 100 km/h and turning circle.

#include "builder/SampleCars.h"
#include "car_figures/CarFigureRanges.h"
#include "car_figures/CarFigures.h"
#include "core/base/Errors.h"
#include "core/res/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// "13.2 (12-15)", marked with "!" when outside the span; "-" when the figure was not reached.
std::string column(std::optional<float> value, const FigureRange& range, int decimals) {
    char text[64];
    if (!value)
        std::snprintf(text, sizeof text, "   - (%g-%g) !", range.low, range.high);
    else
        std::snprintf(text, sizeof text, "%6.*f (%g-%g)%s", decimals, *value, range.low,
                      range.high, range.holds(*value) ? "" : " !");
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // The cars named, or all of them.
        const std::vector<std::string> names(argv + 1, argv + argc);
        std::vector<const Builder::SampleCar*> cars;
        for (const Builder::SampleCar& car : Builder::sampleCars())
            if (names.empty() || std::find(names.begin(), names.end(), car.name) != names.end())
                cars.push_back(&car);
        if (!names.empty() && cars.size() != names.size()) {
            std::fprintf(stderr, "usage: car_figures [car...], the cars among:");
            for (const Builder::SampleCar& car : Builder::sampleCars())
                std::fprintf(stderr, " %s", car.name.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
        // The world's step, as the game takes it from its settings (the defaults without a file).
        std::printf("Flat plane, physics at %d steps per second; spans of real cars in brackets.\n",
                    Settings::instance().getInt("physics", "frequency"));
        std::printf("%-9s %-22s %-22s %-22s %-22s %s\n", "car", "0-100 km/h, s",
                    "top speed, km/h", "braking 100-0, m", "turning circle, m", "run, s");
        for (const Builder::SampleCar* car : cars) {
            const auto start = std::chrono::steady_clock::now();
            const CarFigures figures = measureCarFigures(*car);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            const CarFigureRanges& ranges = figureRangesOf(car->name);
            std::printf("%-9s %-22s %-22s %-22s %-22s %.1f\n", car->name.c_str(),
                        column(figures.zeroToHundred, ranges.zeroToHundred, 1).c_str(),
                        column(figures.topSpeed, ranges.topSpeed, 0).c_str(),
                        column(figures.brakingDistance, ranges.brakingDistance, 1).c_str(),
                        column(figures.turningCircle, ranges.turningCircle, 1).c_str(),
                        took.count());
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        Base::writeDiagnostic(std::string("car_figures failed: ") + error.what());
        return 1;
    }
    return 0;
}

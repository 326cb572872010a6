// Drives each sample car on a flat plane and prints its figures beside the spans real cars of its
// kind reach: 0-100 km/h time, top speed, braking distance from 100 km/h and turning circle, and
// how it answers a steering key: the heading a 0.3 s tap at 35 km/h turns, the time the car takes
// to run straight again, and whether full lock at 35 km/h spins it. With --steer it prints every
// step steer of the handling table instead.

#include "builder/SampleCars.h"
#include "car_figures/CarFigureRanges.h"
#include "car_figures/CarFigures.h"
#include "car_figures/StepSteer.h"
#include "core/base/Errors.h"
#include "core/res/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// Full lock held 1.5 s at 35 km/h, the throttle lifted and held: "no", or "yes !" when either
// spins; "1st gear" when only full throttle in first gear spins a car whose kind does so.
std::string fullLockSpins(const Builder::SampleCar& car, const CarFigureRanges& ranges) {
    std::string spins = "no";
    for (bool throttleHeld : {false, true}) {
        const StepSteerTrace trace = measureStepSteer(car, {35, 1.5f, throttleHeld});
        if (!trace.spun()) continue;
        if (!(throttleHeld && trace.gear == 1 && ranges.spinsOnFirstGearThrottle)) return "yes !";
        spins = "1st gear";
    }
    return spins;
}

void printFigures(const std::vector<const Builder::SampleCar*>& cars) {
    std::printf("%-9s %-22s %-22s %-22s %-22s %-20s %-20s %-10s %s\n", "car", "0-100 km/h, s",
                "top speed, km/h", "braking 100-0, m", "turning circle, m", "35 km/h tap, deg",
                "straight after, s", "lock spins", "run, s");
    for (const Builder::SampleCar* car : cars) {
        const auto start = std::chrono::steady_clock::now();
        const CarFigures figures = measureCarFigures(*car);
        const CarFigureRanges& ranges = figureRangesOf(car->name);
        const StepSteerTrace tap = measureStepSteer(*car, townTap);
        const std::string spins = fullLockSpins(*car, ranges);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%-9s %-22s %-22s %-22s %-22s %-20s %-20s %-10s %.1f\n", car->name.c_str(),
                    column(figures.zeroToHundred, ranges.zeroToHundred, 1).c_str(),
                    column(figures.topSpeed, ranges.topSpeed, 0).c_str(),
                    column(figures.brakingDistance, ranges.brakingDistance, 1).c_str(),
                    column(figures.turningCircle, ranges.turningCircle, 1).c_str(),
                    column(tap.heading, tapHeadingSpan, 1).c_str(),
                    column(tap.backToStraight, backToStraightSpan, 2).c_str(), spins.c_str(),
                    took.count());
        std::fflush(stdout);
    }
}

// Every step steer of the handling table, one line each.
void printStepSteers(const std::vector<const Builder::SampleCar*>& cars) {
    std::printf("%-9s %5s %6s %-8s %4s %9s %10s %10s %10s %9s %9s\n", "car", "km/h", "hold s",
                "throttle", "gear", "heading", "yaw deg/s", "body slip", "rear slip", "straight",
                "end km/h");
    for (const Builder::SampleCar* car : cars)
        for (const StepSteer& steer : stepSteerTable()) {
            const StepSteerTrace trace = measureStepSteer(*car, steer);
            char straight[16] = "-";
            if (trace.backToStraight)
                std::snprintf(straight, sizeof straight, "%.2f", *trace.backToStraight);
            std::printf("%-9s %5.0f %6.1f %-8s %4d %9.1f %10.1f %10.1f %10.1f %9s %9.1f%s\n",
                        car->name.c_str(), steer.speed, steer.holdSeconds,
                        steer.throttleHeld ? "held" : "lifted", int(trace.gear), trace.heading,
                        trace.worstYawRate, trace.worstBodySlip, trace.worstRearSlip, straight,
                        trace.endSpeed, trace.spun() ? "  spins" : "");
            std::fflush(stdout);
        }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bool steps = argc > 1 && std::strcmp(argv[1], "--steer") == 0;
        // The cars named, or all of them.
        const std::vector<std::string> names(argv + 1 + (steps ? 1 : 0), argv + argc);
        std::vector<const Builder::SampleCar*> cars;
        for (const Builder::SampleCar& car : Builder::sampleCars())
            if (names.empty() || std::find(names.begin(), names.end(), car.name) != names.end())
                cars.push_back(&car);
        if (!names.empty() && cars.size() != names.size()) {
            std::fprintf(stderr, "usage: car_figures [--steer] [car...], the cars among:");
            for (const Builder::SampleCar& car : Builder::sampleCars())
                std::fprintf(stderr, " %s", car.name.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
        // The world's step, as the game takes it from its settings (the defaults without a file).
        std::printf("Flat plane, physics at %d steps per second; spans of real cars in brackets.\n",
                    Settings::instance().getInt("physics", "frequency"));
        if (steps)
            printStepSteers(cars);
        else
            printFigures(cars);
    } catch (const std::exception& error) {
        Base::writeDiagnostic(std::string("car_figures failed: ") + error.what());
        return 1;
    }
    return 0;
}

#include "car_figures/CarFigureRanges.h"

#include "core/base/Errors.h"

// The kinds, as automatic cars on dry asphalt: a family hatchback of about 1.5 l, a long
// executive saloon, a mid-size saloon, a small town car, a large off-road estate, a two-seat sports
// car and a city microcar. The micro is the slowest and the roadster the quickest: their spans of
// 0-100 km/h time and top speed lie beyond every other car's. The roadster's first gear pushes
// its 1100 kg with about 10 kN at the rear wheels, more than their tyres hold: on full lock and
// full throttle a rear-driven sports car slides its tail round.
const std::vector<CarFigureRanges>& carFigureRanges() {
    static const std::vector<CarFigureRanges> ranges = {
        {"hatch", {12, 15}, {160, 180}, {36, 44}, {9.5f, 11}},
        {"limo", {7.5f, 10.5f}, {210, 240}, {35, 42}, {11.5f, 13.5f}},
        {"sedan", {9, 12}, {185, 215}, {35, 42}, {10.5f, 12}},
        {"compact", {11, 14.5f}, {160, 180}, {37, 44}, {9.5f, 10.8f}},
        {"offroad", {9, 13}, {170, 200}, {40, 48}, {11.5f, 13}},
        {"roadster", {5, 6.8f}, {245, 270}, {33, 38}, {9.8f, 11}, true},
        {"micro", {15.5f, 20}, {140, 155}, {38, 46}, {8.5f, 9.8f}},
    };
    return ranges;
}

const CarFigureRanges& figureRangesOf(const std::string& car) {
    for (const CarFigureRanges& entry : carFigureRanges())
        if (entry.car == car) return entry;
    throw Base::Errors::Simple("No figure ranges for the car \"" + car + "\"");
}

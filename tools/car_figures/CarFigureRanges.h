#pragma once

#include <string>
#include <vector>

// The span a figure of real cars of one kind lies in.
struct FigureRange {
    float low = 0, high = 0;

    bool holds(float value) const { return low <= value && value <= high; }
};

// What real cars of a sample car's kind do on a flat dry road.
struct CarFigureRanges {
    std::string car;
    FigureRange zeroToHundred;    // s
    FigureRange topSpeed;         // km/h
    FigureRange brakingDistance;  // m from 100 km/h
    FigureRange turningCircle;    // m
    // Full throttle in first gear on full lock spins a real car of the kind: its first gear
    // drives the rear wheels harder than their tyres hold.
    bool spinsOnFirstGearThrottle = false;
};

// One entry per sample car, in the catalogue's order.
const std::vector<CarFigureRanges>& carFigureRanges();
// Throws Base::Errors::Simple naming a car that has no entry.
const CarFigureRanges& figureRangesOf(const std::string& car);

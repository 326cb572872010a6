#pragma once

#include "builder/SampleCars.h"
#include "car_figures/CarFigureRanges.h"

#include <cstdint>
#include <optional>
#include <vector>

// A steering key pressed at speed as a player presses it: full right lock through the game's
// control ramp, held for a while and let go, the throttle held or lifted from the moment the key
// goes down.
struct StepSteer {
    float speed;         // km/h when the key goes down, reached at full throttle
    float holdSeconds;   // how long the key is held
    bool throttleHeld;   // full throttle throughout, or none from the key on
};

// What the car did from the key's press until 3 s after its release.
struct StepSteerTrace {
    float heading = 0;       // degrees turned by the end
    float worstYawRate = 0;  // degrees a second
    // Degrees between the heading and the direction the car's centre moves, and between the
    // heading and the rear axle's motion: the body's and the rear axle's slip angles.
    float worstBodySlip = 0;
    float worstRearSlip = 0;
    // Seconds from the release until the turning rate stays below 3 degrees a second; none when
    // it never does.
    std::optional<float> backToStraight;
    float endSpeed = 0;  // km/h
    int32_t gear = 0;    // the gear engaged when the key went down

    // The heading ran more than 30 degrees beyond the path, or the rear axle slid more than 10.
    bool spun() const;
};

StepSteerTrace measureStepSteer(const Builder::SampleCar& car, const StepSteer& steer);

// The handling table: the key held 0.3, 0.5 and 1.5 s at 20, 35 and 50 km/h, the throttle lifted
// and held.
std::vector<StepSteer> stepSteerTable();

// What real cars do when a driver turns the wheel briskly from a keyboard's tap: a 0.3 s tap at
// 35 km/h turns the car a lane or two, and it runs straight again soon after.
inline constexpr StepSteer townTap{35, 0.3f, false};
inline constexpr FigureRange tapHeadingSpan{5, 30};       // degrees
inline constexpr FigureRange backToStraightSpan{0, 1.5f};  // s after the release
// Full lock held at town speed, throttle held or lifted: a real car circles or runs wide.
inline constexpr float straightYawRate = 3;  // degrees a second
inline constexpr float spinBodySlip = 30;     // degrees
inline constexpr float spinRearSlip = 10;     // degrees

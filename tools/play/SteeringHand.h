#pragma once

#include <cstdint>

// A player's hand on the two steering keys, as one plays from a keyboard: a key once pressed stays
// down at least shortestHold and is let go once the heading is near the aim, or after longestHold
// unless the turn still needs more (a corner); between presses the hand rests at least restTime.
// It decides once a frame, as the game reads the keys once a frame, so a hold lasts whole frames.
class SteeringHand {
public:
    static constexpr float shortestHold = 0.2f, longestHold = 1.0f, restTime = 0.1f;  // s
    // A press starts when the aim lies this far off the heading, and ends near it; beyond a corner's
    // angle it may last past longestHold. Below that the hand judges the angle as it will stand
    // lead seconds on at the car's present rate of turn, as the car goes on turning after a key
    // is let go.
    static constexpr float pressAngle = 0.1f, releaseAngle = 0.04f, cornerAngle = 0.35f;  // rad
    static constexpr float lead = 0.3f;  // s

    // One press, told when it is let go.
    struct Press {
        int32_t side = 0;  // -1 left, 1 right
        float held = 0;    // s
        float startSpeed = 0, startHeading = 0, endHeading = 0;  // m/s, rad
        int32_t frames = 0;
    };

    // The side to hold for the next frame (-1 left, 0 none, 1 right), given the angle from the
    // car's heading to its aim (rad, above zero to the right), the seconds the last frame took,
    // the car's speed (m/s) and heading (rad). Sets ended when a press was let go.
    int32_t steer(float turn, float frameSeconds, float speed, float heading);

    bool ended = false;
    Press last;

private:
    int32_t side_ = 0;
    float rested_ = restTime;
    float lastHeading_ = 0;
    bool headingKnown_ = false;
    Press press_;
};

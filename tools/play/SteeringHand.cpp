/*
 * Turns the angle to the aim into a key side once a frame, alternating between a press and a rest,
 * with the press, the rest time and the last heading carried from call to call.
 */
#include "tools/play/SteeringHand.h"

#include "core/base/GroundPlane.h"

#include <cmath>

int32_t SteeringHand::steer(float turn, float frameSeconds, float speed, float heading) {
    ended = false;
    const float turnRate =
        headingKnown_ && frameSeconds > 0 ? wrapAngleDiff(heading, lastHeading_) / frameSeconds : 0;
    lastHeading_ = heading;
    headingKnown_ = true;
    // Through a corner the aim turns on with the car: the hand holds on rather than foresee an
    // overshoot.
    const float coming = std::fabs(turn) > cornerAngle ? turn : turn - turnRate * lead;
    // Zero counts as left, harmlessly: it is too small to start or keep a press.
    const int32_t wanted = coming > 0 ? 1 : -1;
    const float off = std::fabs(coming);
    if (side_ != 0) {
        press_.held += frameSeconds;
        ++press_.frames;
        // With turn 0.2 and a rate of 0.6 rad/s, coming is 0.02, so the key goes up once
        // shortestHold has passed.
        const bool stillWanted = wanted == side_ && off > releaseAngle &&
                                 (press_.held < longestHold || std::fabs(turn) > cornerAngle);
        if (press_.held < shortestHold || stillWanted) return side_;
        press_.endHeading = heading;
        last = press_;
        ended = true;
        side_ = 0;
        // Changing sides therefore takes a release and a full rest first.
        rested_ = 0;
        return 0;
    }
    rested_ += frameSeconds;
    if (rested_ < restTime || off < pressAngle) return 0;
    side_ = wanted;
    // Held starts at 0 because the next call adds the frame this press covers.
    press_ = {side_, 0, speed, heading, heading, 0};
    return side_;
}

#pragma once

#include "tools/soak/ScriptedKeys.h"

#include <cstdint>
#include <string>

// The scripted player of the soak, one step before each frame, in cycles of a fixed number of
// frames: it drives the taxi by its controls, hides the level, when told takes the next
// catalogue car and its own again and saves to a slot and loads it back, starts the level again,
// and at the same frame of every cycle, with the level hidden and its loading settled, asks for
// the counts to be taken. A load that does not give back what was saved is written to
// the error stream.
class SoakPlayer {
public:
    static constexpr int32_t framesPerSecond = 60;
    static constexpr int32_t cycleFrames = 30 * framesPerSecond;

    SoakPlayer(ScriptedKeys& keys, bool switchesCars) : keys_(keys), switchesCars_(switchesCars) {}

    // Acts before frame number frame (from 0).
    void beforeFrame(int64_t frame);
    // Whether the counts are to be taken after that frame.
    static bool measuresAfter(int64_t frame) { return frame % cycleFrames == measureFrame; }

private:
    static constexpr int32_t hideFrame = 20 * framesPerSecond;
    static constexpr int32_t otherCarFrame = 21 * framesPerSecond;
    static constexpr int32_t ownCarFrame = 22 * framesPerSecond;
    static constexpr int32_t saveFrame = 23 * framesPerSecond;
    static constexpr int32_t measureFrame = 25 * framesPerSecond - 1;
    static constexpr int32_t startFrame = 25 * framesPerSecond;

    // Saves into a slot of the cycle's turn and loads it back.
    static void saveAndLoad(int64_t cycle);

    ScriptedKeys& keys_;
    bool switchesCars_;
    std::string ownCar_;
};

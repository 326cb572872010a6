#pragma once

#include "tools/soak/ScriptedKeys.h"

#include <cstdint>

// The scripted player of the soak, one step before each frame, in cycles of a fixed number of
// frames: it drives the taxi by its controls, hides the level and starts it again, and at the
// same frame of every cycle, with the level hidden and its loading settled, asks for the
// counts to be taken.
class SoakPlayer {
public:
    static constexpr int32_t framesPerSecond = 60;
    static constexpr int32_t cycleFrames = 30 * framesPerSecond;

    explicit SoakPlayer(ScriptedKeys& keys) : keys_(keys) {}

    // Acts before frame number frame (from 0).
    void beforeFrame(int64_t frame);
    // Whether the counts are to be taken after that frame.
    static bool measuresAfter(int64_t frame) { return frame % cycleFrames == measureFrame; }

private:
    static constexpr int32_t hideFrame = 20 * framesPerSecond;
    static constexpr int32_t measureFrame = 25 * framesPerSecond - 1;
    static constexpr int32_t startFrame = 25 * framesPerSecond;

    ScriptedKeys& keys_;
};

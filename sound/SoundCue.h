#pragma once

#include "core/base/Vector3.h"

#include <cstdint>
#include <string>

namespace Sound {

class SoundSource;

// The game's handle on a named sound. It keeps the settings the game wants and, on every call,
// asks the sound system again for the source of its name (the system may have reclaimed and
// re-created it) and applies those settings to whatever it gets. Without a sound system, or
// without a source, every call does nothing.
class SoundCue {
public:
    explicit SoundCue(std::string name);

    void play();
    void pause();
    void stop();
    void setPosition(const Vector3& position);
    // Sent at once unless the source is paused; stored for the next apply in any case.
    void setPitch(float pitch);
    void setVolume(float volume);
    void enableLoop();
    void enableRelative();
    // False for a cue that never had a source, without asking the system.
    bool isPlaying();

private:
    // Asks the system for the source of the name; answers it, or null.
    SoundSource* resolve();
    // Pitch, loop and volume, in this order.
    void apply(SoundSource& source) const;

    std::string name_;
    SoundSource* source_ = nullptr;  // not owned; may be gone, only compared through serial_
    std::uint64_t serial_ = 0;
    bool loop_ = false;
    bool relative_ = false;
    float pitch_ = 1.0f;
    float volume_ = 1.0f;
};

}  // namespace Sound

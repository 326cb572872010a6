#pragma once

#include "core/res/ResourceTypes.h"
#include "platform/WMVReader.h"
#include "render/IResTexture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Sound {
class WMVSound;
}

// A movie played into a texture: while it plays, each frame the clock makes due is converted
// straight into the locked texture, upright as A8R8G8B8, and its sound plays through the sound
// system under the movie's name. A movie that cannot be opened has no texture and never plays.
// Used on the main thread; the sound thread reads the same reader through the movie's sound.
class ResVideoR : public ResVideo {
public:
    explicit ResVideoR(const std::string& name,
                       WMVReader::TickSource ticks = WMVReader::systemTicks());
    // Detaches the reader from the movie's sound, which the sound system keeps.
    ~ResVideoR() override;

    // The texture with the frame due now; null, and no longer playing, at the end of the movie.
    Base::RCRef<Base::RCObject> getFrame() override;
    void restart(float time) override;
    // Starting makes the movie's sound when it has none and plays it; stopping stops the sound,
    // which rewinds the movie, and lets go of it.
    void setPlaying(bool playing) override;
    bool isPlaying() const override;
    void setLoop(bool loop) override;

private:
    // The sound made for this movie while the sound system still holds it; with soundLock held.
    Sound::WMVSound* attachedSound();

    std::unique_ptr<WMVReader> reader_;
    Base::RCRef<IResTexture> texture_;
    Sound::WMVSound* sound_ = nullptr;  // not owned; may be gone, only compared through serial
    uint64_t soundSerial_ = 0;
    bool playing_ = false;
    std::string name_;
};


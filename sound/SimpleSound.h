#pragma once

#include "sound/SoundSource.h"

#include <string>

namespace Sound {

class WavBufferCache;

// A source that plays a whole WAV file from one buffer, shared through the cache with every other
// source on the same file. A file that is missing or cannot be decoded leaves the source invalid.
class SimpleSound : public SoundSource {
public:
    SimpleSound(const std::string& path, WavBufferCache& cache);
    ~SimpleSound() override;

    bool open(const std::string& path) override;
    void update(float dt) override;
    bool isStatic() const override { return true; }

private:
    bool loadWav(const std::string& path);

    WavBufferCache& cache_;
    ALuint buffer_ = 0;
    bool holdsBuffer_ = false;
};

}  // namespace Sound

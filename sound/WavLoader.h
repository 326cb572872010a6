#pragma once

#include <AL/al.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace Sound {

// The decoded samples of a WAV file, ready for alBufferData.
struct WavSamples {
    struct Free {
        void operator()(void* data) const { std::free(data); }
    };
    std::unique_ptr<void, Free> data;
    ALsizei size = 0;
    ALenum format = AL_NONE;
    ALsizei frequency = 0;
    float length = 0;  // seconds
};

// Reads a WAV file through ALUT (which must be initialised, with a current context). A file that
// is no RIFF/WAVE file, has a chunk running past its end, cannot be decoded, or whose rate or
// sample layout OpenAL would not take, gives nothing and one line on the diagnostic stream.
std::optional<WavSamples> loadWav(const std::string& path);

}  // namespace Sound

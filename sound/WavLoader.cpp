#include "sound/WavLoader.h"

#include "core/base/Errors.h"
#include "core/res/HostFile.h"

#include <AL/alut.h>

namespace Sound {

namespace {

// Bytes per sample frame of the four layouts OpenAL takes; 0 for any other.
int bytesPerFrame(ALenum format) {
    switch (format) {
        case AL_FORMAT_MONO8: return 1;
        case AL_FORMAT_MONO16: return 2;
        case AL_FORMAT_STEREO8: return 2;
        case AL_FORMAT_STEREO16: return 4;
        default: return 0;
    }
}

std::optional<WavSamples> refuse(const std::string& path, const std::string& reason) {
    Base::writeDiagnostic("Sound: cannot load \"" + path + "\": " + reason);
    return std::nullopt;
}

}  // namespace

std::optional<WavSamples> loadWav(const std::string& path) {
    // ALUT refuses to work while an OpenAL error is pending.
    alGetError();
    WavSamples wav;
    ALfloat frequency = 0;
    wav.data.reset(alutLoadMemoryFromFile(hostPath(path).c_str(), &wav.format, &wav.size, &frequency));
    if (!wav.data) return refuse(path, alutGetErrorString(alutGetError()));

    const int frameBytes = bytesPerFrame(wav.format);
    if (frameBytes == 0) return refuse(path, "unknown sample layout");
    if (!(frequency >= 1)) return refuse(path, "sampling frequency 0");
    if (wav.size % frameBytes != 0) return refuse(path, "not a whole number of sample frames");

    wav.frequency = static_cast<ALsizei>(frequency);
    wav.length = static_cast<float>(wav.size) / static_cast<float>(wav.frequency * frameBytes);
    return wav;
}

}  // namespace Sound

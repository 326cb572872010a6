#include "sound/WavLoader.h"

#include "core/base/Errors.h"
#include "core/res/HostFile.h"

#include <AL/alut.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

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

// Beyond this the frame rate in bytes no longer fits OpenAL's sizes.
constexpr float maxFrequency = float(std::numeric_limits<ALsizei>::max() / 4);

std::optional<WavSamples> refuse(const std::string& path, const std::string& reason) {
    Base::writeDiagnostic("Sound: cannot load \"" + path + "\": " + reason);
    return std::nullopt;
}

uint32_t littleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// ALUT allocates what a chunk's header claims before reading it, and takes AU and AIFF files as
// well: only a RIFF/WAVE file whose every chunk lies inside the file goes on to it. Empty when the
// layout is sound.
std::string layoutProblem(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return "not a RIFF/WAVE file";
    if (bytes.size() > size_t(std::numeric_limits<ALsizei>::max())) return "larger than 2 GB";
    for (size_t at = 12; bytes.size() - at >= 8;) {
        const uint32_t length = littleEndian32(bytes.data() + at + 4);
        const size_t left = bytes.size() - at - 8;
        if (length > left)
            return Base::formatString("the chunk \"%.4s\" at byte %zu holds %u bytes, but %zu follow",
                                      reinterpret_cast<const char*>(bytes.data() + at), at, length, left);
        // A chunk of odd length is followed by a pad byte.
        at += 8 + std::min<size_t>(left, size_t(length) + (length & 1));
    }
    return {};
}

}  // namespace

std::optional<WavSamples> loadWav(const std::string& path) {
    std::ifstream file(hostPath(path), std::ios::binary);
    if (!file) return refuse(path, "the file cannot be opened");
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (std::string problem = layoutProblem(bytes); !problem.empty()) return refuse(path, problem);

    // ALUT refuses to work while an OpenAL error is pending.
    alGetError();
    WavSamples wav;
    ALfloat frequency = 0;
    // From the file, not from the bytes read here: ALUT's reader of memory images does not stop
    // at their end.
    wav.data.reset(alutLoadMemoryFromFile(hostPath(path).c_str(), &wav.format, &wav.size, &frequency));
    if (!wav.data) return refuse(path, alutGetErrorString(alutGetError()));

    const int frameBytes = bytesPerFrame(wav.format);
    if (frameBytes == 0) return refuse(path, "unknown sample layout");
    if (!(frequency >= 1)) return refuse(path, "sampling frequency 0");
    if (frequency > maxFrequency)
        return refuse(path, Base::formatString("sampling frequency %.0f Hz out of range", double(frequency)));
    if (wav.size % frameBytes != 0) return refuse(path, "not a whole number of sample frames");

    wav.frequency = static_cast<ALsizei>(frequency);
    wav.length = static_cast<float>(wav.size) / static_cast<float>(wav.frequency * frameBytes);
    return wav;
}

}  // namespace Sound

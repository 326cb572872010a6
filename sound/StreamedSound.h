#pragma once

#include "sound/SoundSource.h"

#include <vorbis/vorbisfile.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace Sound {

// A source that decodes an Ogg Vorbis file while it plays: two buffers of up to two seconds each
// stay queued, and every sound-thread step refills those OpenAL has played. It plays once; stop
// rewinds the decoder but does not make the stream play again. Mono and stereo streams only.
class StreamedSound : public SoundSource {
public:
    // The scratch block one refill decodes into; a buffer never holds more than this.
    static constexpr std::size_t scratchBytes = 1048576;

    explicit StreamedSound(const std::string& path);
    ~StreamedSound() override;

    bool open(const std::string& path) override;
    void update(float dt) override;
    void stop() override;
    bool isStatic() const override { return false; }

    // PCM bytes handed to OpenAL since open, and the stream's whole length in bytes.
    std::uint64_t decodedBytes() const;
    std::uint64_t totalBytes() const;
    // The two OpenAL buffer names, 0 before open made them.
    std::array<ALuint, 2> bufferHandles() const;

private:
    bool openVorbis(const std::string& path);
    // Decodes up to budget bytes into the destination; answers how many it delivered.
    std::size_t fill(char* destination, std::size_t budget);
    // Decodes the next buffer's worth into the buffer and queues it.
    Refill refill(ALuint buffer);
    void rewind();

    std::ifstream file_;
    std::optional<OggVorbis_File> decoder_;
    std::uint64_t decodedBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
    int channels_ = 0;
    long rate_ = 0;
    ALenum format_ = AL_FORMAT_STEREO16;
    std::size_t chunk_ = 0;  // bytes per buffer: two seconds, at most scratchBytes
    std::array<ALuint, 2> buffers_{};
};

}  // namespace Sound

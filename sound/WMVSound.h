#pragma once

#include "sound/SoundSource.h"

#include <array>
#include <cstdint>
#include <optional>

class WMVReader;

namespace Sound {

// The sound track of a movie: four OpenAL buffers stay queued, and every sound-thread step
// refills those OpenAL has played with the next blocks of the movie's reader, each taken as
// 16-bit stereo at 48,000 Hz. The reader loops, not OpenAL. Every operation holds soundLock,
// which is taken before the reader's own lock.
//
// The reader belongs to the movie: the movie detaches it before it stops or goes, as the sound
// itself stays in the sound system until it is removed.
class WMVSound : public SoundSource {
public:
    static constexpr std::size_t bufferCount = 4;
    static constexpr int sampleRate = 48000;

    explicit WMVSound(WMVReader* reader);
    // Stops (rewinding an attached reader), then deletes the source and the buffers.
    ~WMVSound() override;

    // Makes the source and the buffers and queues the reader's first blocks; a buffer for which
    // the reader has no block stays unqueued. The path is not used.
    bool open(const std::string& path) override;
    void update(float dt) override;
    // Stops playing and rewinds the reader.
    void stop() override;
    bool isStatic() const override { return false; }

    // Reads nothing from the reader any more.
    void detachReader();
    // The OpenAL buffer names, 0 before open made them.
    std::array<ALuint, bufferCount> bufferHandles() const;

private:
    struct Block {
        const std::uint8_t* bytes;
        std::uint32_t length;
    };
    std::optional<Block> readAudio();
    // Fills the buffer with the block and queues it; false on an OpenAL error.
    bool queue(ALuint buffer, const Block& block);

    std::array<ALuint, bufferCount> buffers_{};
    WMVReader* reader_;
};

}  // namespace Sound

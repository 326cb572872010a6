#pragma once

#include <AL/al.h>

#include <map>
#include <string>

namespace Sound {

// One OpenAL buffer holding a whole WAV file.
struct WavBuffer {
    ALuint buffer = 0;
    std::string path;
    ALsizei frequency = 0;
    ALenum format = AL_NONE;
    float length = 0;  // seconds
    int users = 0;
};

// WAV buffers by file path, shared by every source opened on the same file. A buffer that no
// source uses any more stays cached until freeUnused, so a reclaimed sound comes back without
// reading its file again. Every operation holds soundLock.
class WavBufferCache {
public:
    WavBufferCache() = default;
    WavBufferCache(const WavBufferCache&) = delete;
    WavBufferCache& operator=(const WavBufferCache&) = delete;
    // Deletes every cached buffer; the sources that used them must be gone.
    ~WavBufferCache();

    // The cached buffer of the path with one more user, or null when the path is not cached.
    const WavBuffer* acquire(const std::string& path);
    // Enters a newly made buffer with one user.
    const WavBuffer& add(WavBuffer entry);
    // One user of the buffer fewer.
    void release(ALuint buffer);
    // Deletes the buffers that no source uses.
    void freeUnused();

private:
    std::map<std::string, WavBuffer> buffers_;
};

}  // namespace Sound

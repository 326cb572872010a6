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

// WAV buffers by file path, shared by every source opened on the same file and deleted with its
// entry when the last of them lets go. Every operation holds soundLock.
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
    // One user of the buffer fewer; the last user's release deletes the buffer and its entry, so
    // the next source on that path reads the file again. The sources must have let go of it.
    void release(ALuint buffer);
    bool contains(const std::string& path) const;

private:
    std::map<std::string, WavBuffer> buffers_;
};

}  // namespace Sound

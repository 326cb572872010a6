#pragma once

namespace Sound {

class SoundSource;

// The music side of the sound system: the playlists and the two music sources that cross-fade.
// The system owns it, steps it on the sound thread and tells it about every source it deletes.
// Both calls come with soundLock held.
class MusicService {
public:
    virtual ~MusicService() = default;

    // One step of the sound thread, before the fades advance.
    virtual void update() = 0;
    // The system is deleting this source (removed, reclaimed or released): forget it if held.
    virtual void forget(const SoundSource& source) = 0;
};

}  // namespace Sound

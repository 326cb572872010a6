#pragma once

#include <string>

namespace Sound {

class SoundSource;

// The music side of the sound system: the playlists and the two music sources that cross-fade.
// The system owns it, steps it on the sound thread and tells it about every source it deletes.
// Every call comes with soundLock held, from the SoundSystem operation of the same name.
class MusicService {
public:
    virtual ~MusicService() = default;

    // One step of the sound thread, before the fades advance.
    virtual void update() = 0;
    // The system is deleting this source (removed, reclaimed or released): forget it if held.
    virtual void forget(const SoundSource& source) = 0;

    // Finds the playlists below the folder ("music\").
    virtual void loadLists(const std::string& folder) = 0;
    // Starts the named playlist; false when there is no playlist of that name with tracks.
    virtual bool play(const std::string& playlist) = 0;
    // Fades the current track out and the one on the path in.
    virtual bool playTrack(const std::string& path) = 0;
    // Starts the path on the other music source with a fade-in; on failure the current one stays.
    virtual bool switchSource(const std::string& path) = 0;
    virtual void fadeOut() = 0;
    // Deletes both music sources at once, fades and all.
    virtual void stop() = 0;
};

}  // namespace Sound

#pragma once

#include "sound/MusicPlayer.h"
#include "sound/MusicService.h"

#include <string>

namespace Sound {

class SoundSystem;

// Plays the playlists on two sources of the system, "music_source0" and "music_source1", taking
// turns: each track fades in over the one before, starting when that one has 3 seconds left.
class MusicCrossfader : public MusicService {
public:
    static constexpr float overlapSeconds = 3.0f;

    explicit MusicCrossfader(SoundSystem& system);

    void update() override;
    void forget(const SoundSource& source) override;
    void loadLists(const std::string& folder) override;
    bool play(const std::string& playlist) override;
    bool playTrack(const std::string& path) override;
    bool switchSource(const std::string& path) override;
    void fadeOut() override;
    void stop() override;

    // The name of the playlist last started.
    const std::string& playlistName() const { return playlistName_; }

private:
    static std::string sourceKey(int index);

    SoundSystem& system_;
    MusicPlayer player_;
    SoundSource* current_ = nullptr;
    int currentIndex_ = -1;  // 0 or 1 while current_ is set
    std::string playlistName_;
};

}  // namespace Sound

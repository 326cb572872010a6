// The music operations of the sound system; the music side itself is the MusicService.
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"

namespace Sound {

void SoundSystem::loadMusicLists() {
    std::lock_guard lock(soundLock);
    if (music_) music_->loadLists("music\\");
}

bool SoundSystem::playMusic(const std::string& playlist) {
    // The lock covers the tests and the call together, so no other operation holding soundLock can
    // change music_ between them.
    std::lock_guard lock(soundLock);
    // Evaluated left to right: without a device the answer is false before the playlist is looked
    // at, and a null music_ is never dereferenced.
    return initialised_ && device_ && music_ && music_->play(playlist);
}

void SoundSystem::stopMusic() {
    std::lock_guard lock(soundLock);
    if (initialised_ && device_ && music_) music_->stop();
}

void SoundSystem::fadeOutMusic() {
    std::lock_guard lock(soundLock);
    // Needs only the music service; unlike stopMusic, it tests neither initialised_ nor device_.
    if (music_) music_->fadeOut();
}

bool SoundSystem::playMusicTrack(const std::string& path) {
    std::lock_guard lock(soundLock);
    return music_ && music_->playTrack(path);
}

bool SoundSystem::switchMusicSource(const std::string& path) {
    std::lock_guard lock(soundLock);
    return music_ && music_->switchSource(path);
}

void SoundSystem::updateMusic() {
    std::lock_guard lock(soundLock);
    if (music_) music_->update();
}

}  // namespace Sound

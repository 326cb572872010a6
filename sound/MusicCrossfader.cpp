/*
 * Plays music on two alternating sources so that one track fades out while the next fades in. play
 * picks a playlist and update moves along it near a track's end; both go through playTrack, which
 * fades the current source and then has switchSource start the other.
 */
#include "sound/MusicCrossfader.h"

#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"

namespace Sound {

MusicCrossfader::MusicCrossfader(SoundSystem& system) : system_(system) {}

std::string MusicCrossfader::sourceKey(int index) {
    return "music_source" + std::to_string(index);
}

void MusicCrossfader::loadLists(const std::string& folder) {
    player_.setFolder(folder);
    player_.scan();
}

bool MusicCrossfader::play(const std::string& name) {
    // playTrack and the methods it calls take soundLock again, so it has to be a recursive lock.
    std::lock_guard lock(soundLock);
    const MusicPlaylist* playlist = player_.findPlaylist(name);
    // Checked before anything changes, so a failed call leaves the current music alone.
    if (!playlist || playlist->tracks().empty()) return false;
    player_.selectPlaylist(name);
    playlistName_ = name;
    playTrack(player_.currentPlaylist()->currentTrack());
    return true;
}

bool MusicCrossfader::playTrack(const std::string& path) {
    std::lock_guard lock(soundLock);
    // fadeOut acts on current_, which switchSource replaces, so it has to come first.
    fadeOut();
    return switchSource(path);
}

void MusicCrossfader::fadeOut() {
    std::lock_guard lock(soundLock);
    if (current_) system_.addFade(*current_, false);
}

// The new source is made before the current one is let go: making it may reclaim sources, and a
// reclaimed current source has been forgotten by then.
bool MusicCrossfader::switchSource(const std::string& path) {
    std::lock_guard lock(soundLock);
    // An index of -1 or 1 leads to 0, and 0 leads to 1.
    const int index = currentIndex_ == 0 ? 1 : 0;
    const std::string key = sourceKey(index);
    // The source of two tracks ago, faded out by now.
    system_.removeSource(key);
    SoundSource* source = system_.createSource(key, path);
    if (!source || !source->isValid()) {
        system_.removeSource(key);
        return false;
    }
    current_ = source;
    currentIndex_ = index;
    // Silenced before play, so the fade-in starts from nothing.
    source->setVolume(0.0f);
    source->setRelative(true);
    source->setPitch(1.0f);
    source->setLoop(false);
    source->play();
    system_.addFade(*source, true);
    return true;
}

void MusicCrossfader::update() {
    std::lock_guard lock(soundLock);
    // With 3.5 seconds left nothing happens; at 3.0 the change begins.
    if (!current_ || current_->getRemainingTime() > overlapSeconds) return;
    MusicPlaylist* playlist = player_.currentPlaylist();
    if (!playlist) return;
    if (playlist->next() >= 0) {
        playTrack(playlist->currentTrack());
    } else {
        fadeOut();
    }
}

void MusicCrossfader::stop() {
    std::lock_guard lock(soundLock);
    // Both go, since the previous track may still be fading out.
    system_.removeSource(sourceKey(0));
    system_.removeSource(sourceKey(1));
    current_ = nullptr;
    currentIndex_ = -1;
}

void MusicCrossfader::forget(const SoundSource& source) {
    if (&source != current_) return;
    current_ = nullptr;
    currentIndex_ = -1;
}

}  // namespace Sound

/*
 * Plays a named sound through whatever source the sound system currently has for it. Each
 * operation resolves the name again under the lock, then sends the cue's stored settings along
 * with the request. The serial number remembered by resolve lets isPlaying notice that the source
 * was replaced.
 */
#include "sound/SoundCue.h"

#include "sound/SoundLock.h"
#include "sound/SoundSource.h"
#include "sound/SoundSystem.h"

namespace Sound {

// Each operation holds the lock from resolving to its last source call, so that the sound thread
// cannot delete the resolved source in between.

SoundCue::SoundCue(std::string name) : name_(std::move(name)) {
    std::lock_guard lock(soundLock);
    resolve();
}

SoundSource* SoundCue::resolve() {
    SoundSystem* system = SoundSystem::instance();
    SoundSource* found = system ? system->getSound(name_) : nullptr;
    source_ = found;
    // 0 stands for no source, since real serials start at 1.
    serial_ = found ? found->serial() : 0;
    return found;
}

void SoundCue::apply(SoundSource& source) const {
    source.setPitch(pitch_);
    source.setLoop(loop_);
    source.setVolume(volume_);
}

// Applied before starting, so that a source re-created after a reclaim loops from its first play.
void SoundCue::play() {
    std::lock_guard lock(soundLock);
    SoundSource* source = resolve();
    if (!source) return;
    apply(*source);
    source->play();
    // Sent separately because apply leaves the relative flag out.
    source->setRelative(relative_);
}

void SoundCue::pause() {
    std::lock_guard lock(soundLock);
    SoundSource* source = resolve();
    if (!source) return;
    source->pause();
    apply(*source);
}

void SoundCue::stop() {
    std::lock_guard lock(soundLock);
    if (SoundSource* source = resolve()) source->stop();
}

void SoundCue::setPosition(const Vector3& position) {
    std::lock_guard lock(soundLock);
    SoundSource* source = resolve();
    if (!source) return;
    // The cue stores no position, so a re-created source has to be given it again by the caller.
    source->setPosition(position);
    apply(*source);
}

void SoundCue::setPitch(float pitch) {
    std::lock_guard lock(soundLock);
    SoundSource* source = resolve();
    if (!source) return;
    // Stored only after a source was found; with none, the cue keeps its former pitch. The other
    // setters work the same way.
    pitch_ = pitch;
    if (source->isStopped() || source->isPlaying()) apply(*source);
}

void SoundCue::setVolume(float volume) {
    std::lock_guard lock(soundLock);
    SoundSource* source = resolve();
    if (!source) return;
    volume_ = volume;
    apply(*source);
}

void SoundCue::enableLoop() {
    std::lock_guard lock(soundLock);
    SoundSource* source = resolve();
    if (!source) return;
    loop_ = true;
    apply(*source);
}

void SoundCue::enableRelative() {
    std::lock_guard lock(soundLock);
    SoundSource* source = resolve();
    if (!source) return;
    relative_ = true;
    apply(*source);
    source->setRelative(true);
}

bool SoundCue::isPlaying() {
    std::lock_guard lock(soundLock);
    if (!source_) return false;
    const std::uint64_t previous = serial_;
    SoundSource* source = resolve();
    if (!source) return false;
    // A new serial means a fresh source with default settings, so the cue's own are sent again.
    // Nothing is started here: a replacement that nobody has played answers false.
    if (source->serial() != previous) {
        apply(*source);
        source->setRelative(relative_);
    }
    return source->isPlaying();
}

}  // namespace Sound

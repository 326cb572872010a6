/*
 * Plays a movie by pulling due frames from its reader into a one-level texture whenever getFrame
 * is called. The sound belongs to the sound system but reads the same reader, so setPlaying and
 * the destructor detach it under soundLock before letting go. A missing texture keeps playing_
 * false throughout.
 */
#include "render/ResVideoR.h"

#include "core/base/Errors.h"
#include "core/res/ResourceLoaders.h"
#include "render/RENDER.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"
#include "sound/WMVSound.h"

#include <mutex>

namespace {

constexpr int32_t argbFormat = 3;
constexpr int32_t flatTexture = 1;

// The variable exists for its initializer, which installs the movie factory during static
// initialization.
const bool loaderRegistered = [] {
    ResourceLoaders::instance().openVideo = [](const std::string& name) {
        return Base::RCRef<ResVideo>(new ResVideoR(name));
    };
    return true;
}();

}  // namespace

ResVideoR::ResVideoR(const std::string& name, WMVReader::TickSource ticks)
    : reader_(std::make_unique<WMVReader>(std::move(ticks))), name_(name) {
    if (!reader_->open(name)) {
        Base::writeDiagnostic("Movie " + reader_->lastError() + "; it is not played");
        return;
    }
    RENDER::instance()->createTexture(texture_, reader_->width(), reader_->height(), 1, 1,
                                      argbFormat, flatTexture, false);
    if (!texture_) Base::writeDiagnostic("Movie \"" + name + "\": no texture for its frames");
}

ResVideoR::~ResVideoR() {
    std::lock_guard lock(Sound::soundLock);
    if (Sound::WMVSound* sound = attachedSound()) sound->detachReader();
}

Sound::WMVSound* ResVideoR::attachedSound() {
    Sound::SoundSystem* system = Sound::SoundSystem::instance();
    // The name alone could find another sound, and an address can be reused, so pointer and serial
    // must both match before sound_ is used.
    Sound::SoundSource* found = sound_ && system ? system->findSource(name_) : nullptr;
    if (!found || found != sound_ || found->serial() != soundSerial_) sound_ = nullptr;
    return sound_;
}

Base::RCRef<Base::RCObject> ResVideoR::getFrame() {
    if (!playing_ || !texture_) return nullptr;
    bool changed = false;
    // When changed stays false the texture still holds the current frame and is returned
    // untouched.
    if (!reader_->readVideoFrame(changed)) {
        playing_ = false;
        return nullptr;
    }
    if (changed) {
        int32_t pitch = 0, slicePitch = 0;
        auto* texels = static_cast<uint8_t*>(texture_->lock(0, 0, pitch, slicePitch));
        const bool copied = texels && reader_->copyVideoFrame(texels, pitch);
        // Unlocked even when the conversion failed, to pair with the lock.
        if (texels) texture_->unlock(0, 0);
        // A frame that cannot be converted ends the movie, as one that cannot be read.
        if (!copied) {
            playing_ = false;
            return nullptr;
        }
    }
    return texture_;
}

void ResVideoR::restart(float time) {
    reader_->rewind(time);
}

// The sound thread must not read the reader of a sound the movie has let go of: the movie may
// be deleted while the sound system still keeps the sound.
void ResVideoR::setPlaying(bool playing) {
    std::lock_guard lock(Sound::soundLock);
    playing_ = playing && texture_;
    if (playing_) {
        // Starting again while the sound is attached neither makes a second one nor restarts it.
        if (attachedSound()) return;
        Sound::SoundSystem* system = Sound::SoundSystem::instance();
        sound_ = system ? system->createVideoSound(name_, reader_.get()) : nullptr;
        // Without a sound the movie still plays, silently.
        if (!sound_) return;
        soundSerial_ = sound_->serial();
        sound_->play();
    } else if (Sound::WMVSound* sound = attachedSound()) {
        sound->stop();
        // Detach while sound_ is still set: once it is null, the destructor can no longer find the
        // sound to detach.
        sound->detachReader();
        sound_ = nullptr;
    }
}

bool ResVideoR::isPlaying() const {
    return playing_;
}

void ResVideoR::setLoop(bool loop) {
    reader_->setLoop(loop);
    std::lock_guard lock(Sound::soundLock);
    if (Sound::WMVSound* sound = attachedSound()) sound->setLoop(loop);
}

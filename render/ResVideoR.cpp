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

const bool loaderRegistered = [] {
    ResourceLoaders::instance().openVideo = [](const std::string& name) {
        return Base::RCRef<ResVideo>(new ResVideoR(name));
    };
    return true;
}();

}  // namespace

void copyMovieFrame(const uint8_t* frame, int32_t width, int32_t height, uint8_t* texels,
                    int32_t pitch) {
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* source = frame + size_t(height - 1 - row) * size_t(width) * 3;
        uint8_t* target = texels + size_t(row) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x, source += 3, target += 4) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
            target[3] = 0xff;
        }
    }
}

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
    Sound::SoundSource* found = sound_ && system ? system->findSource(name_) : nullptr;
    if (!found || found != sound_ || found->serial() != soundSerial_) sound_ = nullptr;
    return sound_;
}

Base::RCRef<Base::RCObject> ResVideoR::getFrame() {
    if (!playing_ || !texture_) return nullptr;
    bool changed = false;
    const uint8_t* frame = reader_->readVideoFrame(changed);
    if (!frame) {
        playing_ = false;
        return nullptr;
    }
    if (changed) {
        int32_t pitch = 0, slicePitch = 0;
        if (auto* texels = static_cast<uint8_t*>(texture_->lock(0, 0, pitch, slicePitch))) {
            copyMovieFrame(frame, reader_->width(), reader_->height(), texels, pitch);
            texture_->unlock(0, 0);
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
        if (attachedSound()) return;
        Sound::SoundSystem* system = Sound::SoundSystem::instance();
        sound_ = system ? system->createVideoSound(name_, reader_.get()) : nullptr;
        if (!sound_) return;
        soundSerial_ = sound_->serial();
        sound_->play();
    } else if (Sound::WMVSound* sound = attachedSound()) {
        sound->stop();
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

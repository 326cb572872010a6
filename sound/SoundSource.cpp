#include "sound/SoundSource.h"

#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"

#include <atomic>

namespace Sound {

namespace {

std::atomic<std::uint64_t> nextSerial{1};

}  // namespace

SoundSource::SoundSource() : serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

SoundSource::~SoundSource() {
    std::lock_guard lock(soundLock);
    if (source_ != 0 && alIsSource(source_)) {
        alDeleteSources(1, &source_);
        alGetError();
    }
}

bool SoundSource::isLive() const {
    return valid_ && alIsSource(source_);
}

void SoundSource::play() {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    playedTime_ = 0;
    playing_ = true;
    paused_ = false;
    stopped_ = false;
    alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    alSourcePlay(source_);
    alGetError();
}

void SoundSource::pause() {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    alSourcePause(source_);
    alGetError();
    paused_ = true;
    playing_ = false;
    stopped_ = false;
}

void SoundSource::stop() {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    playing_ = false;
    paused_ = false;
    stopped_ = true;
    alSourceStop(source_);
    alGetError();
}

bool SoundSource::isValid() const {
    std::lock_guard lock(soundLock);
    return valid_;
}

bool SoundSource::isPaused() const {
    std::lock_guard lock(soundLock);
    return paused_;
}

bool SoundSource::isPlaying() const {
    std::lock_guard lock(soundLock);
    return playing_;
}

bool SoundSource::isStopped() const {
    std::lock_guard lock(soundLock);
    return stopped_;
}

void SoundSource::setPosition(const Vector3& position) {
    sendVector(AL_POSITION, -position.x, position.y, position.z);
}

void SoundSource::setDirection(const Vector3& direction) {
    sendVector(AL_DIRECTION, direction.x, direction.y, direction.z);
}

void SoundSource::setVelocity(const Vector3& velocity) {
    sendVector(AL_VELOCITY, velocity.x, velocity.y, velocity.z);
}

void SoundSource::setConeOuterAngle(float degrees) { sendFloat(AL_CONE_OUTER_ANGLE, degrees); }
void SoundSource::setConeInnerAngle(float degrees) { sendFloat(AL_CONE_INNER_ANGLE, degrees); }
void SoundSource::setConeOuterGain(float gain) { sendFloat(AL_CONE_OUTER_GAIN, gain); }
void SoundSource::setMaxDistance(float distance) { sendFloat(AL_MAX_DISTANCE, distance); }
void SoundSource::setMinGain(float gain) { sendFloat(AL_MIN_GAIN, gain); }
void SoundSource::setMaxGain(float gain) { sendFloat(AL_MAX_GAIN, gain); }
void SoundSource::setRolloffFactor(float factor) { sendFloat(AL_ROLLOFF_FACTOR, factor); }

void SoundSource::setPitch(float pitch) {
    sendFloat(AL_PITCH, pitch == 0.0f ? minimumPitch : pitch);
}

void SoundSource::setLoop(bool loop) {
    std::lock_guard lock(soundLock);
    loop_ = loop;
}

void SoundSource::setVolume(float volume) {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    volume_ = volume;
    SoundSystem* system = SoundSystem::instance();
    alSourcef(source_, AL_GAIN, volume * (system ? system->soundVolume() : 1.0f));
    alGetError();
}

float SoundSource::getVolume() const {
    std::lock_guard lock(soundLock);
    return volume_;
}

void SoundSource::setRelative(bool relative) {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    alSourcei(source_, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    alGetError();
}

float SoundSource::getLength() const {
    std::lock_guard lock(soundLock);
    return length_;
}

float SoundSource::getRemainingTime() const {
    std::lock_guard lock(soundLock);
    return length_ - playedTime_;
}

float SoundSource::getPlayedTime() const {
    std::lock_guard lock(soundLock);
    return playedTime_;
}

ALuint SoundSource::handle() const {
    std::lock_guard lock(soundLock);
    return source_;
}

void SoundSource::pollState(float dt) {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetError();
    playing_ = state == AL_PLAYING;
    stopped_ = state == AL_INITIAL || state == AL_STOPPED;
    paused_ = state == AL_PAUSED;
    if (playing_) playedTime_ += dt;
}

void SoundSource::sendFloat(ALenum property, float value) {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    alSourcef(source_, property, value);
    alGetError();
}

void SoundSource::sendVector(ALenum property, float x, float y, float z) {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    alSource3f(source_, property, x, y, z);
    alGetError();
}

}  // namespace Sound

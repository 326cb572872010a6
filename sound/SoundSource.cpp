/*
 * Wraps one OpenAL source behind a lock and a set of stored values. Commands and most setters
 * first check isLive, then update the fields, call OpenAL and read the error away so that it
 * cannot mislead a later check. Getters answer from the fields without asking OpenAL. On the sound
 * thread pollState brings the flags back in line with the real state, and updateStream builds on
 * it to refill queued buffers and to restart a source that ran dry.
 */
#include "sound/SoundSource.h"

#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"

#include <atomic>

namespace Sound {

namespace {

// Starts at 1, which leaves 0 free for "no source" in SoundCue. Relaxed order is enough, because
// the counter has to give unique numbers but does not publish other data.
std::atomic<std::uint64_t> nextSerial{1};

}  // namespace

SoundSource::SoundSource() : serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

SoundSource::~SoundSource() {
    std::lock_guard lock(soundLock);
    // Does nothing when a derived destructor has already deleted the source, as SimpleSound does,
    // because the handle is then 0.
    deleteOpenALSource();
}

void SoundSource::deleteOpenALSource() {
    std::lock_guard lock(soundLock);
    if (source_ != 0 && alIsSource(source_)) {
        alDeleteSources(1, &source_);
        alGetError();
    }
    source_ = 0;
}

bool SoundSource::isLive() const {
    // The valid flag is set after open returns, so the setters that check this have no effect
    // while open is still running.
    return valid_ && alIsSource(source_);
}

void SoundSource::play() {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    playedTime_ = 0;
    playing_ = true;
    paused_ = false;
    stopped_ = false;
    // Sent on each start because setLoop does not touch OpenAL.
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
    // The field keeps the engine's vector and OpenAL gets the mirrored one, so getPosition returns
    // the caller's x unchanged.
    storeVector(position_, AL_POSITION, position, {-position.x, position.y, position.z});
}

void SoundSource::setDirection(const Vector3& direction) {
    storeVector(direction_, AL_DIRECTION, direction, direction);
}

void SoundSource::setVelocity(const Vector3& velocity) {
    storeVector(velocity_, AL_VELOCITY, velocity, velocity);
}

void SoundSource::setConeOuterAngle(float degrees) {
    storeFloat(coneOuterAngle_, AL_CONE_OUTER_ANGLE, degrees);
}

void SoundSource::setConeInnerAngle(float degrees) {
    storeFloat(coneInnerAngle_, AL_CONE_INNER_ANGLE, degrees);
}

void SoundSource::setConeOuterGain(float gain) {
    storeFloat(coneOuterGain_, AL_CONE_OUTER_GAIN, gain);
}

void SoundSource::setMaxDistance(float distance) {
    storeFloat(maxDistance_, AL_MAX_DISTANCE, distance);
}

void SoundSource::setMinGain(float gain) {
    storeFloat(minGain_, AL_MIN_GAIN, gain);
}

void SoundSource::setMaxGain(float gain) {
    storeFloat(maxGain_, AL_MAX_GAIN, gain);
}

void SoundSource::setRolloffFactor(float factor) {
    storeFloat(rolloffFactor_, AL_ROLLOFF_FACTOR, factor);
}

void SoundSource::setPitch(float pitch) {
    // The replacement is also what gets stored: after setPitch(0), getPitch answers 0.01.
    storeFloat(pitch_, AL_PITCH, pitch == 0.0f ? minimumPitch : pitch);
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
    // A volume of 0.5 under a sound volume of 0.8 gives a gain of 0.4, while getVolume still
    // answers 0.5. Without a system the factor is 1.
    alSourcef(source_, AL_GAIN, volume * (system ? system->soundVolume() : 1.0f));
    alGetError();
}

void SoundSource::setRelative(bool relative) {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    relative_ = relative;
    alSourcei(source_, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    alGetError();
}

// Copies the field while the lock is held, so that a getter cannot see a vector half written by
// the other thread.
template <typename T>
T SoundSource::read(const T& field) const {
    std::lock_guard lock(soundLock);
    return field;
}

Vector3 SoundSource::getPosition() const { return read(position_); }
Vector3 SoundSource::getDirection() const { return read(direction_); }
Vector3 SoundSource::getVelocity() const { return read(velocity_); }
float SoundSource::getConeOuterAngle() const { return read(coneOuterAngle_); }
float SoundSource::getConeInnerAngle() const { return read(coneInnerAngle_); }
float SoundSource::getConeOuterGain() const { return read(coneOuterGain_); }
float SoundSource::getMaxDistance() const { return read(maxDistance_); }
float SoundSource::getMinGain() const { return read(minGain_); }
float SoundSource::getMaxGain() const { return read(maxGain_); }
float SoundSource::getRolloffFactor() const { return read(rolloffFactor_); }
float SoundSource::getPitch() const { return read(pitch_); }
bool SoundSource::getLoop() const { return read(loop_); }
float SoundSource::getVolume() const { return read(volume_); }
bool SoundSource::isRelative() const { return read(relative_); }

float SoundSource::getLength() const {
    std::lock_guard lock(soundLock);
    return length_;
}

float SoundSource::getRemainingTime() const {
    std::lock_guard lock(soundLock);
    // Played time runs on across loops, so the result can be negative: a 2 second sound that has
    // looped for 5 seconds gives -3.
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
    // If the query fails and leaves this value untouched, the source counts as stopped.
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetError();
    playing_ = state == AL_PLAYING;
    stopped_ = state == AL_INITIAL || state == AL_STOPPED;
    paused_ = state == AL_PAUSED;
    // The whole step is credited when the source is playing at the moment of the poll, so the time
    // is accurate to about one step.
    if (playing_) playedTime_ += dt;
}

void SoundSource::storeFloat(float& field, ALenum property, float value) {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    field = value;
    alSourcef(source_, property, value);
    alGetError();
}

// Takes the value twice: one form for the field and the getters, the other as OpenAL should
// receive it.
void SoundSource::storeVector(Vector3& field, ALenum property, const Vector3& value,
                              const Vector3& sent) {
    std::lock_guard lock(soundLock);
    if (!isLive()) return;
    field = value;
    alSource3f(source_, property, sent.x, sent.y, sent.z);
    alGetError();
}

// Takes no lock itself; the caller must hold soundLock, as SoundSystem::update does around each
// source's update. The processed count is read once, so a buffer that finishes during the loop
// waits for the next step.
void SoundSource::refillPlayedBuffers(const std::function<Refill(ALuint)>& refill,
                                      const std::function<void()>& ranOut) {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    if (alGetError() != AL_NO_ERROR) return;
    while (processed > 0) {
        --processed;
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) return;
        const Refill result = refill(buffer);
        if (result == Refill::failed) return;
        // The last played buffer coming back empty does not stop the source, since buffers still
        // queued may be playing. If three were played and refill has nothing for each of them,
        // ranOut is called for the first two and not for the third.
        if (result == Refill::nothingLeft && processed > 0) {
            if (ranOut) ranOut();
            stopped_ = true;
            playing_ = false;
            paused_ = false;
        }
    }
}

void SoundSource::updateStream(float dt, const std::function<Refill(ALuint)>& refill,
                               const std::function<void()>& ranOut) {
    // Remembered before the poll, which clears the flag when OpenAL has stopped the source by
    // itself.
    const bool wasPlaying = playing_;
    pollState(dt);
    refillPlayedBuffers(refill, ranOut);
    // A source that was not playing before this step was never started or was halted by a call, so
    // it must not be restarted here.
    if (!wasPlaying || playing_ || paused_) return;
    ALint state = AL_INITIAL, queued = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    // An empty queue means that refilling brought nothing, so the source stays stopped.
    if (alGetError() != AL_NO_ERROR || state != AL_STOPPED || queued == 0) return;
    // Calls OpenAL directly instead of play, which would set the played time back to 0.
    alSourcePlay(source_);
    if (alGetError() != AL_NO_ERROR) return;
    playing_ = true;
    stopped_ = false;
}

}  // namespace Sound

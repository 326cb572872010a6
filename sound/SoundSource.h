#pragma once

#include "core/base/Vector3.h"

#include <AL/al.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Sound {

// One OpenAL source. The kinds open it and keep it fed: SimpleSound plays a whole WAV file,
// streamed kinds refill queued buffers on every update. Every operation holds soundLock.
//
// Operations act only on a valid source that OpenAL still knows; otherwise they do nothing, and
// setters store nothing either. The state flags follow OpenAL through pollState on the sound
// thread; in between they show what play, pause and stop set.
class SoundSource {
public:
    SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;
    // Deletes the OpenAL source, also one left behind by a failed open.
    virtual ~SoundSource();

    // Makes the OpenAL source; the kind's constructor stores the result as the valid flag.
    virtual bool open(const std::string& path) = 0;
    // One step of the sound thread.
    virtual void update(float dt) = 0;
    // Static sources (whole WAV files) may be reclaimed by the system.
    virtual bool isStatic() const = 0;

    void play();
    void pause();
    virtual void stop();

    bool isValid() const;
    bool isPaused() const;
    bool isPlaying() const;
    bool isStopped() const;

    // The setters store their value, read back by the getters, and send it to OpenAL. The
    // engine's axes are left-handed and OpenAL's right-handed: positions go out with x negated.
    void setPosition(const Vector3& position);
    void setDirection(const Vector3& direction);
    void setVelocity(const Vector3& velocity);
    void setConeOuterAngle(float degrees);
    void setConeInnerAngle(float degrees);
    void setConeOuterGain(float gain);
    void setMaxDistance(float distance);
    void setMinGain(float gain);
    void setMaxGain(float gain);
    void setRolloffFactor(float factor);
    // A pitch of 0 becomes minimumPitch, which OpenAL accepts.
    void setPitch(float pitch);
    // Stored only, valid or not: the next play applies it.
    void setLoop(bool loop);
    // The OpenAL gain is the volume times the sound system's sound volume.
    void setVolume(float volume);
    void setRelative(bool relative);

    Vector3 getPosition() const;
    Vector3 getDirection() const;
    Vector3 getVelocity() const;
    float getConeOuterAngle() const;
    float getConeInnerAngle() const;
    float getConeOuterGain() const;
    float getMaxDistance() const;
    float getMinGain() const;
    float getMaxGain() const;
    float getRolloffFactor() const;
    float getPitch() const;
    bool getLoop() const;
    float getVolume() const;
    bool isRelative() const;

    float getLength() const;
    float getRemainingTime() const;
    float getPlayedTime() const;

    // A number no other source of this process has had, so that a holder of a deleted source can
    // tell its replacement apart even when it reuses the address.
    std::uint64_t serial() const { return serial_; }
    // The OpenAL source name, 0 before open made one.
    ALuint handle() const;

    static constexpr float minimumPitch = 0.01f;

protected:
    // Whether the source is valid and OpenAL knows it.
    bool isLive() const;
    // Reads the OpenAL state into the flags; counts the played time while playing.
    void pollState(float dt);
    // Deletes the OpenAL source, which lets go of its buffers: OpenAL refuses to delete a buffer
    // still attached or queued.
    void deleteOpenALSource();

    // What refilling one played buffer of a streamed source gave.
    enum class Refill { queued, nothingLeft, failed };
    // Unqueues every buffer OpenAL has played and hands it to refill. When the stream runs out
    // while played buffers remain, ranOut is called and the source counts as stopped. Stops at
    // the first OpenAL failure.
    void refillPlayedBuffers(const std::function<Refill(ALuint)>& refill,
                             const std::function<void()>& ranOut = {});
    // A streamed source's update: the state polled, the played buffers refilled, and a source
    // that OpenAL stopped because every buffer played before the refill (a late update) started
    // again on what is queued now.
    void updateStream(float dt, const std::function<Refill(ALuint)>& refill,
                      const std::function<void()>& ranOut = {});

    bool valid_ = false;
    bool stopped_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool loop_ = false;
    bool relative_ = false;
    ALuint source_ = 0;
    Vector3 position_;
    Vector3 direction_;
    Vector3 velocity_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float minGain_ = 0.0f;
    float maxGain_ = 1.0f;
    float rolloffFactor_ = 0.1f;
    float maxDistance_ = 100.0f;
    float coneInnerAngle_ = 360.0f;
    float coneOuterAngle_ = 360.0f;
    float coneOuterGain_ = 0.0f;
    float playedTime_ = 0;
    float length_ = 0;  // seconds, set by open

private:
    // Stores the value and sends it, when the source is live.
    void storeFloat(float& field, ALenum property, float value);
    void storeVector(Vector3& field, ALenum property, const Vector3& value, const Vector3& sent);
    template <typename T>
    T read(const T& field) const;

    const std::uint64_t serial_;
};

}  // namespace Sound

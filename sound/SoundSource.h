#pragma once

#include "core/base/Vector3.h"

#include <AL/al.h>

#include <cstdint>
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

    // The engine's axes are left-handed and OpenAL's right-handed: positions go out with x negated.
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
    float getVolume() const;
    void setRelative(bool relative);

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

    bool valid_ = false;
    bool stopped_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool loop_ = false;
    ALuint source_ = 0;
    float volume_ = 1.0f;
    float playedTime_ = 0;
    float length_ = 0;  // seconds, set by open

private:
    void sendFloat(ALenum property, float value);
    void sendVector(ALenum property, float x, float y, float z);

    const std::uint64_t serial_;
};

}  // namespace Sound

/*
 * Keeps the listener's vectors in engine axes and passes mirrored copies to OpenAL, so that the
 * getters answer what was set.
 */
#include "sound/SoundListener.h"

#include "sound/SoundLock.h"

#include <AL/al.h>

namespace Sound {

void SoundListener::setPosition(const Vector3& position) {
    std::lock_guard lock(soundLock);
    position_ = position;
    // A position of (3, 1, 2) goes out as (-3, 1, 2).
    alListener3f(AL_POSITION, -position.x, position.y, position.z);
    alGetError();
}

void SoundListener::setOrientation(const Vector3& forward, const Vector3& up) {
    std::lock_guard lock(soundLock);
    forward_ = forward;
    up_ = up;
    // OpenAL takes the forward vector first, then up, as six consecutive floats.
    const ALfloat orientation[6] = {-forward.x, forward.y, forward.z, -up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alGetError();
}

Vector3 SoundListener::getPosition() const {
    std::lock_guard lock(soundLock);
    return position_;
}

Vector3 SoundListener::getForward() const {
    std::lock_guard lock(soundLock);
    return forward_;
}

Vector3 SoundListener::getUp() const {
    std::lock_guard lock(soundLock);
    return up_;
}

}  // namespace Sound

#pragma once

#include "core/base/Vector3.h"

namespace Sound {

// The OpenAL listener; the camera moves it every frame. It keeps the vectors it was given and
// sends them with x negated, as the sources' positions go (left-handed engine, right-handed
// OpenAL). Every operation holds soundLock.
class SoundListener {
public:
    void setPosition(const Vector3& position);
    void setOrientation(const Vector3& forward, const Vector3& up);

    Vector3 getPosition() const;
    Vector3 getForward() const;
    Vector3 getUp() const;

private:
    Vector3 position_;
    Vector3 forward_;
    Vector3 up_;
};

}  // namespace Sound

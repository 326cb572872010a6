#pragma once

#include "core/base/Vector3.h"

namespace Sound {

// The OpenAL listener; the camera moves it every frame. Its vectors go out with x negated, as the
// sources' positions do (left-handed engine, right-handed OpenAL). Every operation holds soundLock.
class SoundListener {
public:
    void setPosition(const Vector3& position);
    void setOrientation(const Vector3& forward, const Vector3& up);
};

}  // namespace Sound

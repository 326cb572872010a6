#pragma once

#include "core/base/Random.h"

namespace Traffic {

// A draw in [0, 0.99994]: rand() mod 16384, scaled.
inline float rand01() {
    return float(Base::rand() % 16384) * 6.103288e-05f;
}

}  // namespace Traffic

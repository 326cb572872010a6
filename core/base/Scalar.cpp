#include "core/base/Scalar.h"

#include <cmath>

float Math::expf(float x) {
    return std::exp(x);
}

float signf(float value) {
    if (value > 0) return 1;
    if (value < 0) return -1;
    return 0;
}

#pragma once

#include "core/base/Vector3.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

// One particle: 34 floats. Base values are fixed at birth; current values follow the system's
// attribute curves over the particle's age.
struct Particle {
    enum { Mass = 0, Density = 1, Size = 2, Stretch = 3, SpinRate = 4, Opacity = 5,
           Brightness1 = 6, Brightness2 = 7, Hue = 8, Saturation = 9, Value = 10, Frame = 11 };
    static constexpr int32_t valueCount = 12;
    static constexpr int32_t floatCount = 34;

    Vector3 position;
    Vector3 velocity;
    float spin = 0;  // turns
    float lifetime = 0;
    float birth = 0;
    float base[valueCount] = {};
    float current[valueCount] = {};
    float cameraDistance = 0;  // squared, written by the sort

    // The emitters never give less; the curves might, and forces are divided by these.
    float mass() const { return std::max(current[Mass], 0.001f); }
    float density() const { return std::max(current[Density], 0.001f); }
};

static_assert(sizeof(Particle) == 136 && std::is_trivially_copyable_v<Particle>);

using Particles = std::vector<Particle>;

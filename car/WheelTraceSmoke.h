#pragma once

#include "core/base/Vector3.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

// The smoke puffs of skidding wheels: a pool of 1000 that rise, spread and fade over 5 s. Each
// frame builds a camera-facing quad per puff; nothing draws them yet.
class WheelTraceSmoke {
public:
    static constexpr int32_t poolSize = 1000;
    static constexpr float lifetime = 5;

    struct Puff {
        float age = 0;
        Vector3 position;
        Vector3 velocity;
        bool used = false;
    };

    struct QuadVertex {
        Vector3 position;
        uint32_t colour = 0;
    };

    WheelTraceSmoke();
    // Clears the pool.
    void clear();
    // A puff 0.3 m above the point, jittered, with a random drift; none when the pool is full.
    void spawn(const Vector3& point);
    // Ages and moves the puffs, frees the old ones and builds the quads facing the camera axes.
    void advance(float dt, const Vector3& right, const Vector3& up);
    int32_t usedCount() const;
    // A random whole number in 0 .. range - 1.
    int32_t roll(int32_t range) { return int32_t(random() % uint32_t(range)); }

    std::array<Puff, poolSize> puffs;
    std::vector<QuadVertex> quads;
    int32_t quadCount = 0;
    // Six indices per quad: 4i, 4i+1, 4i+3, 4i+1, 4i+2, 4i+3.
    std::vector<uint16_t> pattern;
    // The puffs' own sequence, so that they leave other users of randomness undisturbed.
    std::minstd_rand random;
};

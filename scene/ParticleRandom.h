#pragma once

#include <cstdint>
#include <random>

// The emitters' generator: MT19937 (std::mt19937's seeding is init_genrand) with genrand_res53's
// 53-bit draws, which std::generate_canonical does not reproduce.
class ParticleRandom {
public:
    explicit ParticleRandom(uint32_t seed = 5489u) : engine_(seed) {}

    void reseed(uint32_t seed) { engine_.seed(seed); }
    uint32_t nextInt32() { return uint32_t(engine_()); }
    // Uniform in [0, 1).
    double nextRes53() {
        const uint32_t a = nextInt32() >> 5, b = nextInt32() >> 6;
        return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    }
    // mean + (2r - 1) * variation / 2.
    float vary(float mean, float variation) {
        return float(mean + (2.0 * nextRes53() - 1.0) * variation * 0.5);
    }

private:
    std::mt19937 engine_;
};

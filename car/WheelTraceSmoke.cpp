/*
 * Keeps a fixed pool of smoke puffs and turns the live ones into quads. The caller spawns puffs at
 * ground points, then advances once per frame; advancing ages and moves each live puff and
 * rebuilds the quad list from scratch, so quads hold that frame only.
 */
#include "car/WheelTraceSmoke.h"

#include <algorithm>
#include <cmath>

WheelTraceSmoke::WheelTraceSmoke() {
    // Four vertices per quad give at most 4000 vertices, so each index fits 16 bits.
    pattern.reserve(size_t(poolSize) * 6);
    for (int32_t i = 0; i < poolSize; ++i)
        for (int32_t corner : {0, 1, 3, 1, 2, 3}) pattern.push_back(uint16_t(4 * i + corner));
    quads.reserve(size_t(poolSize) * 4);
}

void WheelTraceSmoke::clear() {
    for (Puff& puff : puffs) puff.used = false;
    quads.clear();
    quadCount = 0;
}

void WheelTraceSmoke::spawn(const Vector3& point) {
    // Centres the roll on zero: range 1000 at scale 0.0016 gives -0.8 to 0.798.
    const auto jitter = [this](int32_t range, float scale) {
        return float(roll(range) - range / 2) * scale;
    };
    const auto free = std::find_if(puffs.begin(), puffs.end(), [](const Puff& p) { return !p.used; });
    if (free == puffs.end()) return;
    Puff& puff = *free;
    puff.used = true;
    puff.age = 0;
    puff.position = point + Vector3{0, 0.3f, 0};
    puff.position.x += jitter(1000, 0.0016f);
    puff.position.z += jitter(1000, 0.0016f);
    puff.position.y += jitter(100, 0.0016f);
    puff.velocity.x = jitter(1000, 0.002f);
    puff.velocity.y = jitter(1000, 0.00033333f);
    puff.velocity.z = jitter(1000, 0.002f);
}

void WheelTraceSmoke::advance(float dt, const Vector3& right, const Vector3& up) {
    quads.clear();
    for (Puff& puff : puffs) {
        if (!puff.used) continue;
        // Tested before ageing, so the fade below never goes negative; a puff passing 5 s is drawn
        // once more and freed on the next call.
        if (puff.age >= lifetime) {
            puff.used = false;
            continue;
        }
        // Fades in over 0.1 s, holds until 1 s, then falls linearly: age 3 gives (5 - 3) * 0.25 =
        // 0.5.
        const float intensity = puff.age <= 0.1f ? std::sqrt(puff.age * 10)
                                : puff.age <= 1  ? 1.0f
                                                 : (lifetime - puff.age) * 0.25f;
        puff.age += dt;
        puff.position = puff.position + puff.velocity * dt;
        // The quad's half side grows from 0.5 at age 0 to 3.5 at age 5.
        const float half = (puff.age * 0.2f * 6 + 1) * 0.5f;
        const auto alpha = uint32_t(std::clamp(intensity * 0.15f * 255, 0.0f, 255.0f));
        const uint32_t colour = alpha << 24 | 0xffffffu;
        for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
            quads.push_back({puff.position + right * (x * half) + up * (y * half), colour});
    }
    quadCount = int32_t(quads.size() / 4);
}

int32_t WheelTraceSmoke::usedCount() const {
    return int32_t(std::count_if(puffs.begin(), puffs.end(), [](const Puff& p) { return p.used; }));
}

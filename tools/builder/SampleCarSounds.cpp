/*
 * Synthesises the cars' sounds and writes them as mono 16-bit WAV files. Each sound is a function
 * of time that samples() turns into bytes: sums of harmonics for the engine, noise for the skid,
 * fading noise and a low tone for the hit.
 */
#include "builder/SampleCarSounds.h"

#include "formats/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace Builder {

namespace {

constexpr uint32_t sampleRate = 22050;
// Four cylinders at 2,500 rpm fire twice a turn; 0.6 s holds exactly 50 of their periods.
constexpr float firing = 2500.0f / 60 * 2;
// The loop must hold a whole number of firing periods, or it clicks where it starts again.
constexpr float loopSeconds = 0.6f;

// Calls the wave once per sample in order of time, which the skid's running filter needs. Samples
// are stored low byte first: 1.0 becomes 30000, the bytes 30 75 in hex.
std::vector<uint8_t> samples(float seconds, const std::function<float(float)>& wave) {
    const auto count = int32_t(std::lround(seconds * sampleRate));
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        const float value = std::clamp(wave(float(i) / sampleRate), -1.0f, 1.0f);
        const auto sample = uint16_t(int16_t(std::lround(value * 30000.0f)));
        bytes.push_back(uint8_t(sample & 0xff));
        bytes.push_back(uint8_t(sample >> 8));
    }
    return bytes;
}

float sine(float frequency, float t) {
    return std::sin(2 * std::numbers::pi_v<float> * frequency * t);
}

// Harmonics of the firing frequency, each gear a little different; on the throttle the upper
// harmonics are stronger.
std::vector<uint8_t> engineLoop(int32_t gear, bool drive) {
    // Stays below 1, so each harmonic is weaker than the one before: 0.35 for idle0, 0.96 for
    // drive7.
    const float brightness = (drive ? 0.75f : 0.35f) + 0.03f * float(gear);
    return samples(loopSeconds, [=](float t) {
        float value = 0, weight = 0.5f;
        for (int32_t k = 1; k <= 6; ++k) {
            value += weight * sine(firing * float(k), t + 0.001f * float(k * gear));
            weight *= brightness;
        }
        // The bright loops can still pass 1 here; samples() clamps them.
        return 0.6f * value;
    });
}

}  // namespace

void writeSampleCarSounds(const std::string& folder) {
    const std::string sounds = folder + "/sounds";
    std::filesystem::create_directories(sounds);
    const Formats::WavFormat mono{1, sampleRate, 16};
    for (int32_t gear = 0; gear < 8; ++gear) {
        Formats::writeWavFile(sounds + "/idle" + std::to_string(gear) + ".wav", mono,
                              engineLoop(gear, false));
        Formats::writeWavFile(sounds + "/drive" + std::to_string(gear) + ".wav", mono,
                              engineLoop(gear, true));
    }
    // Noise, smoothed to a hiss, looping without a step.
    std::minstd_rand random(7);
    // The seed is fixed and skid and hit draw from the same generator in turn, so swapping them
    // changes both.
    std::uniform_real_distribution<float> noise(-1, 1);
    float smooth = 0;
    Formats::writeWavFile(sounds + "/skid.wav", mono, samples(0.5f, [&](float t) {
        smooth += (noise(random) - smooth) * 0.35f;
        // Fades in and out over 5 ms; the 0.5 must match the length passed to samples().
        const float edge = std::min(1.0f, std::min(t, 0.5f - t) * 200);
        return 0.8f * smooth * edge;
    }));
    // By the end the fade has come down to exp(-4.9), under 1%.
    Formats::writeWavFile(sounds + "/hit.wav", mono, samples(0.35f, [&](float t) {
        return std::exp(-t * 14) * (0.7f * noise(random) + 0.5f * sine(70, t));
    }));
}

}  // namespace Builder

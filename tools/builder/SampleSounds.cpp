#include "builder/SampleSounds.h"

#include "formats/WavWriter.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

namespace Builder {

namespace {

constexpr uint32_t sampleRate = 22050;

// Mono 16-bit samples of the wave over the given seconds, the wave giving values in -1..1.
std::vector<uint8_t> synthesise(float seconds, const std::function<float(float)>& wave) {
    const int count = int(seconds * sampleRate);
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        float value = std::clamp(wave(float(i) / sampleRate), -1.0f, 1.0f);
        auto sample = uint16_t(int16_t(std::lround(value * 32000.0f)));
        bytes.push_back(uint8_t(sample & 0xff));
        bytes.push_back(uint8_t(sample >> 8));
    }
    return bytes;
}

float sine(float frequency, float t) {
    return std::sin(2.0f * std::numbers::pi_v<float> * frequency * t);
}

}  // namespace

void writeSampleSounds(const std::string& folder) {
    const std::string sounds = folder + "/sounds";
    std::filesystem::create_directories(sounds);
    const Formats::WavFormat mono{1, sampleRate, 16};

    // Whole periods of 55 Hz and its harmonics in one second, so the loop joins without a click.
    Formats::writeWavFile(sounds + "/engine.wav", mono, synthesise(1.0f, [](float t) {
        return 0.5f * sine(55, t) + 0.3f * sine(110, t) + 0.15f * sine(165, t);
    }));
    Formats::writeWavFile(sounds + "/horn.wav", mono, synthesise(0.6f, [](float t) {
        float envelope = std::min(1.0f, std::min(t, 0.6f - t) * 20.0f);
        return envelope * (0.4f * sine(392, t) + 0.4f * sine(494, t));
    }));
    Formats::writeWavFile(sounds + "/click.wav", mono, synthesise(0.03f, [](float t) {
        return std::exp(-t * 300.0f) * sine(2000, t);
    }));
    // The interface's cues: coins for money, a rising warning for speed, a stapler's clack.
    Formats::writeWavFile(sounds + "/money.wav", mono, synthesise(0.4f, [](float t) {
        const float second = t < 0.12f ? 0.0f : 1.0f;
        const float since = t - 0.12f * second;
        return std::exp(-since * 25.0f) * (0.4f * sine(1318.5f, t) + 0.3f * sine(1975.5f, t));
    }));
    Formats::writeWavFile(sounds + "/speed.wav", mono, synthesise(0.5f, [](float t) {
        const float envelope = std::min(1.0f, std::min(t, 0.5f - t) * 40.0f);
        return envelope * 0.5f * sine(660.0f + 440.0f * t, t);
    }));
    Formats::writeWavFile(sounds + "/stapler.wav", mono, synthesise(0.12f, [](float t) {
        const float clack = std::exp(-t * 120.0f) * sine(900, t);
        const float snap = t > 0.06f ? std::exp(-(t - 0.06f) * 200.0f) * sine(2400, t) : 0.0f;
        return 0.6f * clack + 0.4f * snap;
    }));
    // The ambient cars' horn: two short blasts of a low, rough two-tone.
    Formats::writeWavFile(sounds + "/klakson.wav", mono, synthesise(0.5f, [](float t) {
        const float blast = t < 0.18f || (t > 0.26f && t < 0.46f) ? 1.0f : 0.0f;
        const float tone = 0.35f * sine(330, t) + 0.35f * sine(415, t) + 0.1f * sine(990, t);
        return blast * tone;
    }));
    // The driving loops, one second each of whole periods of every tone, so that they join
    // without a click: a beeping fuel warning, and a police siren switching between two tones at
    // the half second, where both cross zero.
    Formats::writeWavFile(sounds + "/fuelEmpty.wav", mono, synthesise(1.0f, [](float t) {
        const float beep = t < 0.25f || (t >= 0.5f && t < 0.75f) ? 1.0f : 0.0f;
        return beep * (0.4f * sine(880, t) + 0.2f * sine(1760, t));
    }));
    Formats::writeWavFile(sounds + "/siren.wav", mono, synthesise(1.0f, [](float t) {
        return 0.6f * sine(t < 0.5f ? 660.0f : 880.0f, t);
    }));
}

}  // namespace Builder

/*
 * Computes blur weights, adaptation targets, filter steps and half-float decoding without keeping
 * state, so the caller of lagStep must carry the previous input and filter state between frames.
 * adaptedScales combines both threshold curves with mesopicWeight; the other functions stand
 * alone.
 */
#include "render/HdrAdaptation.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Hdr {

BlurKernel blurKernel() {
    std::array<float, 15> w{};
    float sum = 0;
    for (int i = 0; i < 15; ++i) {
        w[size_t(i)] = std::exp(-(0.2f * float(i)) * (0.2f * float(i)));
        // Side taps count twice because each is used on both sides of the centre.
        sum += i == 0 ? w[0] : 2 * w[size_t(i)];
    }
    for (float& weight : w) weight /= sum;
    BlurKernel kernel;
    kernel.weights[0] = w[0];
    for (size_t k = 1; k < 8; ++k) {
        const float near = w[2 * k - 1], far = w[2 * k];
        kernel.weights[k] = near + far;
        // The offset leans towards the heavier texel: for k = 1, weights near 0.961 and 0.852 give
        // about 1.47.
        kernel.offsets[k] = float(2 * k) - near / (near + far);
    }
    return kernel;
}

float photopicThreshold(float luminance) {
    const float l = std::log10(luminance);
    // Zero luminance gives minus infinity and lands here; the cut-off also keeps the base of the
    // fractional power below positive.
    if (l <= -2.6f) return std::pow(10.0f, -0.72f);
    if (l >= 1.9f) return std::pow(10.0f, l - 1.255f);
    return std::pow(10.0f, std::pow(0.249f * l + 0.65f, 2.7f) - 0.72f);
}

float scotopicThreshold(float luminance) {
    const float l = std::log10(luminance);
    if (l <= -3.94f) return std::pow(10.0f, -2.86f);
    if (l >= -1.44f) return std::pow(10.0f, l - 0.395f);
    return std::pow(10.0f, std::pow(0.405f * l + 1.6f, 2.18f) - 2.86f);
}

AdaptedScales adaptedScales(float photopic, float scotopic, float displayAdaptation,
                            float displayMax) {
    const float display = photopicThreshold(displayAdaptation);
    return {display / (photopicThreshold(photopic) * displayMax),
            display / (scotopicThreshold(scotopic) * displayMax),
            mesopicWeight(scotopic, displayMax)};
}

float mesopicWeight(float scotopic, float displayMax) {
    // Falls from 1 in darkness to 0 once scotopic reaches four times displayMax.
    return std::max(0.0f, (displayMax - 0.25f * scotopic) / (displayMax + scotopic));
}

float lagStep(float input, float previous, float state, float timeConstant, float dt) {
    // How far the output trails a steady ramp; dt must not be zero.
    const float slope = (input - previous) * timeConstant / dt;
    return previous + (input - previous) - slope +
           (state - previous + slope) * std::exp(-dt / timeConstant);
}

float halfToFloat(uint16_t half) {
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1fu;
    const uint32_t mantissa = half & 0x3ffu;
    if (exponent == 0) {
        // Subnormals have no implicit leading one, so the value is mantissa times 2^-24.
        const float value = std::ldexp(float(mantissa), -24);
        return sign ? -value : value;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    // Rebiases the exponent from 15 to 127: 0x3c00 has exponent 15, becomes 127 and yields 1.0.
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

}  // namespace Hdr

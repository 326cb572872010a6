#pragma once

#include <array>
#include <cstdint>

// The arithmetic of the exposure and glow effect: the blur kernel, the threshold-versus-intensity
// functions and the adaptation filter.
namespace Hdr {

// Fifteen Gaussian taps each side folded into eight bilinear ones: tap 0 at the centre, tap k
// between texels 2k-1 and 2k.
struct BlurKernel {
    std::array<float, 8> weights{};
    std::array<float, 8> offsets{};
};
BlurKernel blurKernel();

// Threshold of visibility at the adaptation luminance, cones and rods.
float photopicThreshold(float luminance);
float scotopicThreshold(float luminance);

// Where a long stay at the adaptation luminances (cd/m²) brings the eye, for a display of
// displayMax adapted to displayAdaptation: the photopic and scotopic scales and the mesopic
// weight of the scotopic one.
struct AdaptedScales {
    float cone;
    float rod;
    float mesopic;
    float exposure() const { return cone + mesopic * rod; }
};
AdaptedScales adaptedScales(float photopic, float scotopic, float displayAdaptation,
                            float displayMax);
// How much the rods count at that scotopic luminance.
float mesopicWeight(float scotopic, float displayMax);

// The exact response of a first-order lag of time constant T whose input moved linearly from
// previous to input during the frame dt.
float lagStep(float input, float previous, float state, float timeConstant, float dt);

float halfToFloat(uint16_t half);

}  // namespace Hdr

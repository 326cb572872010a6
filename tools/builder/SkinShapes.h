#pragma once

#include <cstdint>
#include <functional>

namespace Builder {

// The colour of each texel of a skin element, 0xAARRGGBB, from its place: x right and y down
// from the element's top left texel.
using SkinPainter = std::function<uint32_t(int32_t x, int32_t y)>;

// Colours as 0xAARRGGBB; an RGB without alpha is opaque where these take one.
uint32_t opaque(uint32_t rgb);
// Each colour channel times the factor, clamped; alpha kept.
uint32_t scaled(uint32_t colour, float factor);
// From a to b, every channel and alpha, at t (0 to 1).
uint32_t mixed(uint32_t a, uint32_t b, float t);
// The colour laid over the one under it at that coverage (0 to 1), as the GUI blends.
uint32_t over(uint32_t under, uint32_t colour, float coverage);
// The share of a texel inside the shape, sampled 4 x 4 times.
float coverage(int32_t x, int32_t y, const std::function<bool(float x, float y)>& inside);

// A framed window: a dark outline, a light line inside it, a body darkening downwards.
SkinPainter windowPainter(int32_t width, int32_t height, uint32_t body);
// A recessed well in a picture, outlined and dark inside: the empty part of a gauge drawn over it.
SkinPainter withWell(SkinPainter picture, int32_t left, int32_t top, int32_t width,
                     int32_t height);
// A picture painted on the left part of a wider element, the rest transparent.
SkinPainter leftPart(SkinPainter picture, int32_t width);
// A bevelled button: light top and left edges, dark bottom and right ones.
SkinPainter buttonPainter(int32_t width, int32_t height, uint32_t face);
// A triangle pointing right or left, outlined, on nothing.
SkinPainter arrowPainter(int32_t width, int32_t height, bool right, uint32_t fill);
// A round lamp in a dark rim, on nothing; lit, it glows white in the middle.
SkinPainter lampPainter(int32_t width, int32_t height, uint32_t colour, bool lit);
// A framed bar whose colour runs from `from` to `to` along its longer side (upwards when it
// stands), cut into `segments` cells when there are more than one.
SkinPainter barPainter(int32_t width, int32_t height, uint32_t from, uint32_t to, int32_t segments);
// A round dial with ticks round its upper three quarters.
SkinPainter dialPainter(int32_t width, int32_t height);
// A fuel drum standing upright, with two hoops.
SkinPainter drumPainter(int32_t width, int32_t height, uint32_t colour);
// An evening sky over a row of dark houses with lit windows.
SkinPainter skylinePainter(int32_t height);

}  // namespace Builder

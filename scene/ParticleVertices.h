#pragma once

#include "core/base/Color.h"
#include "scene/ParticleSystem.h"

#include <cstdint>

// The quads of a particle draw: four vertices per particle, all at its world position, with the
// corner offsets rotated by the spin.
namespace ParticleVertices {

// At most this many particles fit the shared vertex buffer.
constexpr int32_t maxQuads = 16383;
constexpr int32_t bufferVertices = 65536;
constexpr int32_t bufferIndices = 98304;
// Position, two colours of four floats, three texture-coordinate pairs (shader model 2).
constexpr uint32_t formatFloatColours = 13441;
constexpr uint32_t strideFloatColours = 68;
// Position, two colour words, two texture-coordinate pairs (the other levels).
constexpr uint32_t formatPackedColours = 8769;
constexpr uint32_t stridePackedColours = 36;

// Red, green and blue from hue (a fraction of a turn), saturation and value; alpha 0.
Color fromHsv(float hue, float saturation, float value);

struct Atlas {
    int32_t columns = 1;
    int32_t rows = 1;
};

// Writes the quads of the first count particles in the system's drawing order into out, which
// holds count * 4 vertices of the level's stride. floatColours: the shader-model-2 layout.
// scaleLightColor scales the second colour below shader model 2.
void write(const IParticleSystem& system, int32_t count, const Atlas& atlas, bool floatColours,
           Color (*scaleLightColor)(const Color&, float), void* out);

// The six indices of quad q: 4q, 4q+1, 4q+2, 4q+2, 4q+1, 4q+3, for every quad of the buffer.
void writeQuadIndices(uint16_t* out);

}  // namespace ParticleVertices

/*
 * Turns a system's particles into quads, four vertices each, for an index buffer of two triangles
 * per quad. write follows the back-to-front order and derives colour, atlas cell, size and
 * rotation from the current values. VertexOut then lays them down in one of two layouts: 17 words
 * with float colours and two atlas cells, or 9 words with two packed colours and one cell. A
 * vertex holds the particle's centre and, apart from it, the rotated corner offset.
 */
#include "scene/ParticleVertices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ParticleVertices {

// Hue counts in turns and wraps, so -0.25 is the same as 0.75. Hue 0.5 with saturation and value 1
// falls in sector 3 with f = 0, which gives red 0, green 1, blue 1. Alpha is 0; the caller puts in
// the opacity.
Color fromHsv(float hue, float saturation, float value) {
    if (saturation <= 0) return {0, value, value, value};
    const float h6 = (hue - std::floor(hue)) * 6;
    const float sector = std::floor(h6);
    const float f = h6 - sector;
    const float p = (1 - saturation) * value;
    const float q = (1 - f * saturation) * value;
    const float t = (1 - (1 - f) * saturation) * value;
    switch (int32_t(sector)) {
        case 0: return {0, value, t, p};
        case 1: return {0, q, value, p};
        case 2: return {0, p, value, t};
        case 3: return {0, p, q, value};
        case 4: return {0, t, p, value};
        default: return {0, value, p, q};
    }
}

namespace {

struct Cell {
    float u = 0, v = 0, width = 1, height = 1;
};

// Frames run along a row first. In an atlas of 4 columns and 2 rows, frame 5 is column 1 of row 1:
// u 0.25, v 0.5, width 0.25, height 0.5.
Cell cellOf(const Atlas& atlas, int64_t frame) {
    if (atlas.columns <= 1 && atlas.rows <= 1) return {};
    const int64_t columns = std::max(atlas.columns, 1);
    const int64_t rows = std::max(atlas.rows, 1);
    Cell cell;
    cell.width = 1.0f / float(columns);
    cell.height = 1.0f / float(rows);
    cell.u = float(frame % columns) * cell.width;
    cell.v = float(frame / columns) * cell.height;
    return cell;
}

// A frame number as the atlas reads it: truncated, kept to what an integer holds.
int64_t frameOf(float frame) {
    return std::isfinite(frame) ? int64_t(std::clamp(frame, -1.0e9f, 1.0e9f)) : 0;
}

// Writes four bytes at a time and moves on, so the order of the put calls is the vertex layout.
// memcpy spares out any alignment need.
class VertexOut {
public:
    explicit VertexOut(void* out) : out_(static_cast<uint8_t*>(out)) {}
    void put(float value) { copy(&value); }
    void put(uint32_t value) { copy(&value); }
    void put(const Vector3& v) {
        put(v.x);
        put(v.y);
        put(v.z);
    }

private:
    void copy(const void* word) {
        std::memcpy(out_, word, 4);
        out_ += 4;
    }
    uint8_t* out_;
};

}  // namespace

// count must not exceed the system's particle count, and the order must be as long. out needs room
// for 272 bytes a particle with floatColours (4 vertices of 68) and 144 without (4 of 36).
void write(const IParticleSystem& system, int32_t count, const Atlas& atlas, bool floatColours,
           Color (*scaleLightColor)(const Color&, float), void* out) {
    const Particle* particles = system.getParticles();
    const int32_t* order = system.getOrder();
    const bool withAtlas = atlas.columns > 1 || atlas.rows > 1;
    VertexOut vertices(out);
    for (int32_t i = 0; i < count; ++i) {
        const Particle& particle = particles[order[i]];
        const float* current = particle.current;
        const Color hsv = fromHsv(current[Particle::Hue], current[Particle::Saturation],
                                  current[Particle::Value]);
        const float opacity = current[Particle::Opacity];
        const Color colour1 = {opacity, hsv.r, hsv.g, hsv.b};
        const float bright1 = current[Particle::Brightness1], bright2 = current[Particle::Brightness2];
        const float frameNumber = current[Particle::Frame];
        const int64_t frame = frameOf(frameNumber);
        // The float layout carries both cells and the fraction between them: frame number 2.25
        // gives cells 2 and 3 with 0.25.
        const Cell cell = cellOf(atlas, frame), next = cellOf(atlas, frame + 1);
        const float angle = particle.spin * 2 * std::numbers::pi_v<float>;
        const float c = std::cos(angle), s = std::sin(angle);
        // Size is half the width, so size 1 makes a quad 2 wide. Stretch counts only in the float
        // layout; packed quads are square.
        const float halfWidth = current[Particle::Size];
        const float halfHeight = floatColours ? current[Particle::Stretch] * halfWidth : halfWidth;
        const float corners[4][2] = {{-halfWidth, halfHeight}, {halfWidth, halfHeight},
                                     {-halfWidth, -halfHeight}, {halfWidth, -halfHeight}};
        // Corner k: right (k & 1), top (k < 2).
        const auto texture = [](const Cell& at, int32_t k, float& u, float& v) {
            u = at.u + ((k & 1) ? at.width : 0);
            v = at.v + (k < 2 ? at.height : 0);
        };
        // Packed once per particle, as the four corners share their colours.
        uint32_t packed1 = 0, packed2 = 0;
        if (!floatColours) {
            const Color first{opacity, hsv.r * bright1, hsv.g * bright1, hsv.b * bright1};
            packed1 = first.saturate().toUInt32();
            Color second =
                scaleLightColor(Color{0, hsv.r * bright2, hsv.g * bright2, hsv.b * bright2}, 0.5f);
            second.r = std::min(second.r, 1.0f);
            second.g = std::min(second.g, 1.0f);
            second.b = std::min(second.b, 1.0f);
            packed2 = second.saturate().toUInt32();
        }
        for (int32_t k = 0; k < 4; ++k) {
            const float x = corners[k][0], y = corners[k][1];
            float u, v;
            texture(cell, k, u, v);
            vertices.put(particle.position);
            if (floatColours) {
                vertices.put(colour1.r * bright1);
                vertices.put(colour1.g * bright1);
                vertices.put(colour1.b * bright1);
                vertices.put(opacity);
                vertices.put(colour1.r * bright2);
                vertices.put(colour1.g * bright2);
                vertices.put(colour1.b * bright2);
                vertices.put(withAtlas ? frameNumber - std::floor(frameNumber) : 0.0f);
                vertices.put(u);
                vertices.put(v);
                float nextU, nextV;
                texture(next, k, nextU, nextV);
                vertices.put(nextU);
                vertices.put(nextV);
            } else {
                vertices.put(packed1);
                vertices.put(packed2);
                vertices.put(u);
                vertices.put(v);
            }
            // Turns the corner by the spin, clockwise with y up: after a quarter turn (1, 0)
            // becomes (0, -1).
            vertices.put(x * c + y * s);
            vertices.put(y * c - x * s);
        }
    }
}

// Two triangles per quad that share the edge between corners 1 and 2 and wind the same way; quad 1
// gives 4, 5, 6 and 6, 5, 7. out must hold 6 indices for every 4 of bufferVertices, and the 16-bit
// type limits those to 65536.
void writeQuadIndices(uint16_t* out) {
    for (uint32_t q = 0; q < uint32_t(bufferVertices / 4); ++q) {
        const uint16_t first = uint16_t(4 * q);
        const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                  uint16_t(first + 2), uint16_t(first + 1), uint16_t(first + 3)};
        std::memcpy(out + 6 * q, quad, sizeof quad);
    }
}

}  // namespace ParticleVertices

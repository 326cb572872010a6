#pragma once

#include "core/base/Vector3.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// The records of an ".agm" mesh file as a loaded mesh holds them. The file stores them
// little-endian, field by field; the reader (RGEO) and the writer (formats/AgmWriter) are twins.

// Stream data and the packed sections are used in the file's byte order.
static_assert(std::endian::native == std::endian::little);

namespace Agm {

constexpr char version[4] = {'3', '1', '.', '2'};
constexpr uint32_t hasQueryTree = 2;  // header flag

constexpr int32_t headerBytes = 72;
constexpr int32_t textureRefBytes = 12;
constexpr int32_t materialBytes = 220;
constexpr int32_t partBytes = 116;
constexpr int32_t triangleBytes = 9;
constexpr int32_t streamBytes = 28;
constexpr int32_t positionBytes = 12;
constexpr int32_t drawNodeBytes = 32;
constexpr int32_t queryUnitBytes = 20;

constexpr int32_t textureSlots = 8;
constexpr int32_t jointSlots = 32;
// Vertex indices are stored in 24 bits.
constexpr uint32_t maxVertices = 1u << 24;

inline uint32_t loadUInt24(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16;
}
inline uint32_t loadUInt32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}
inline float loadFloat(const uint8_t* bytes) { return std::bit_cast<float>(loadUInt32(bytes)); }

}  // namespace Agm

// Part flag bits.
namespace GeoPartFlags {
constexpr uint32_t drawn = 1;
constexpr uint32_t singleSided = 16;
constexpr uint32_t drawTree = 32;  // drawn through the draw tree, not the part loop
constexpr uint32_t skinned = 128;
}  // namespace GeoPartFlags

// Stream format bits: 0 position, 1-2 blend-weight floats, 3 a blend-index word of four joint
// bytes, 4 normal, 5-7 first colour (1 a packed word, 2 four floats), 8-10 second colour (same),
// 11-13 texture-coordinate pairs, 14 tangent (four floats).
namespace GeoFormat {
constexpr uint32_t position = 1;
constexpr uint32_t blendIndex = 8;
constexpr uint32_t normal = 16;
constexpr uint32_t tangent = 1u << 14;
constexpr uint32_t weights(uint32_t count) { return count << 1; }
constexpr uint32_t firstColour(uint32_t coding) { return coding << 5; }
constexpr uint32_t secondColour(uint32_t coding) { return coding << 8; }
constexpr uint32_t uvPairs(uint32_t count) { return count << 11; }
constexpr uint32_t colourFields = 0x7e0;
constexpr uint32_t uvField = 0x3800;
constexpr uint32_t known = 0x7fff;
}  // namespace GeoFormat

// Where each attribute sits in a vertex of a stream's data (positions are kept apart). Offsets of
// absent attributes are -1.
struct GeoVertexLayout {
    explicit GeoVertexLayout(uint32_t format);

    // A colour coding other than 0 to 2 makes a format unusable.
    static bool isValid(uint32_t format);

    int32_t weightCount = 0;
    int32_t weights = -1;
    int32_t blendIndex = -1;
    int32_t normal = -1;
    int32_t firstColour = -1;
    int32_t firstColourCoding = 0;
    int32_t secondColour = -1;
    int32_t uvPairCount = 0;
    int32_t uvs = -1;
    int32_t tangent = -1;
    int32_t stride = 0;
};

struct AgmHeader {
    uint32_t nameCount = 0;
    uint32_t textureCount = 0;
    uint32_t materialCount = 0;
    uint32_t partCount = 0;
    uint32_t triangleCount = 0;
    uint32_t vertexCount = 0;
    uint32_t streamCount = 0;
    Vector3 centre;  // of the bounding box
    Vector3 size;    // full extents of the box
    float radius = 0;  // of the bounding sphere about the box centre
    std::array<char, 4> version{};
    uint32_t flags = 0;
    uint32_t drawNodeCount = 0;
    uint32_t stringBytes = 0;
};

// Handles the mesh's service gives out; opaque to the mesh.
using GeoTextureHandle = void*;
using GeoIndexBuffer = void*;

struct GeoTextureRef {
    int32_t name = 0;  // name index
    GeoTextureHandle handle = nullptr;
    int32_t kind = 0;  // 3 light map, 7 environment cube, 8 planar reflection, others plain
};

struct GeoMaterial {
    struct TextureSlot {
        int32_t reference = -1;  // texture-reference index, -1 none
        GeoTextureHandle handle = nullptr;
        int32_t kind = 0;
    };
    enum Slot { base, additive, lightMap, bump, specularMap, reflection = 6 };

    uint32_t flags = 0;  // bits 1-3 alpha mode, bit 5 reflective, bit 6 refractive
    std::array<float, 3> diffuse{};
    float diffuseFactor = 0;
    std::array<float, 3> specular{};
    float specularFactor = 0;
    float specularPower = 0;
    float reflectivity = 0;
    float opacity = 1;
    std::array<float, 2> unused{};
    std::array<float, 3> emissionColour{};
    float emission = 0;
    float emissionCosPower = 0;
    float bumpScale = 0;
    std::array<TextureSlot, Agm::textureSlots> slots{};
    int32_t firstKey = 0;
    int32_t secondKey = -1;  // name index of the material's own name (the surface name)
    int32_t technique = -1;  // name index of its technique name; an empty name is the default
};

struct GeoPart {
    uint32_t flags = 0;  // GeoPartFlags
    Vector3 centre;      // of the bounding sphere
    float radius = 0;
    int32_t material = 0;
    int32_t firstKey = 0;
    int32_t secondKey = 0;
    int32_t firstTriangle = 0;
    int32_t triangleCount = 0;
    int32_t stream = 0;
    int32_t baseVertex = 0;  // within the stream
    int32_t vertexCount = 0;
    std::array<int16_t, Agm::jointSlots> joints{};  // the palette joint of each local slot
};

struct GeoStream {
    uint32_t format = 0;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;  // bytes of data per vertex, positions not included
    uint32_t dataSize = 0;
    uint32_t firstVertex = 0;  // global index of the stream's first vertex
    std::vector<uint8_t> data;  // as stored
    int32_t handle = -1;        // the service's vertex buffer
};

// A plane n . p - d = 0; the side where n . p - d >= 0 is its non-negative side.
struct GeoPlane {
    Vector3 normal;
    float d = 0;

    float distance(const Vector3& p) const { return normal.dot(p) - d; }
};

struct DrawTreeNode {
    GeoPlane plane;
    int32_t positive = -1;  // child on the non-negative side
    int32_t negative = -1;
    int32_t triangleCount = 0;
    int32_t firstTriangle = 0;
};

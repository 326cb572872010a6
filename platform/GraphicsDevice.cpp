/*
 * Works out memory layouts without touching a graphics API: the size of texel rows, the vertices a
 * draw consumes, and the vertex elements described by an FVF code. Pitch and row count belong
 * together, since both count in blocks for DXT formats, and their product is the size of a level.
 */
#include "platform/GraphicsDevice.h"

namespace Platform {

namespace {

bool isBlockCompressed(Format format) {
    return format == Format::DXT1 || format == Format::DXT3 || format == Format::DXT5;
}

}  // namespace

int32_t rowPitch(Format format, int32_t width) {
    // Indexed by the Format code. The three zeros belong to the block formats, which return before
    // the table is read.
    static const int32_t bytesPerTexel[formatCount] = {2, 2, 2, 4, 4, 2, 4, 8, 8,
                                                       4, 8, 4, 0, 0, 0, 4, 2};
    // A partial block takes a full one: a width of 5 makes 2 blocks, so 16 bytes in DXT1 and 32 in
    // DXT3 or DXT5.
    if (isBlockCompressed(format)) return ((width + 3) / 4) * (format == Format::DXT1 ? 8 : 16);
    uint32_t code = uint32_t(format);
    return code < formatCount ? width * bytesPerTexel[code] : 0;
}

int32_t rowCount(Format format, int32_t height) {
    return isBlockCompressed(format) ? (height + 3) / 4 : height;
}

uint32_t verticesOfPrimitives(PrimitiveType type, uint32_t primitiveCount) {
    switch (type) {
        case PrimitiveType::PointList: return primitiveCount;
        case PrimitiveType::LineList: return primitiveCount * 2;
        // Strips and fans share vertices, so 4 strip triangles need 6, but zero primitives must
        // not yield the extra ones.
        case PrimitiveType::LineStrip: return primitiveCount ? primitiveCount + 1 : 0;
        case PrimitiveType::TriangleList: return primitiveCount * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return primitiveCount ? primitiveCount + 2 : 0;
    }
    return 0;
}

std::vector<VertexElement> elementsOfFvf(uint32_t fvf, uint32_t& stride) {
    std::vector<VertexElement> elements;
    uint16_t offset = 0;
    // Each call places its element at the running offset, so the order of the calls below is the
    // vertex layout.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t usageIndex, uint16_t bytes) {
        elements.push_back({0, offset, type, 0, usage, usageIndex});
        offset = uint16_t(offset + bytes);
    };
    static const uint8_t floatTypes[] = {DeclType::Float1, DeclType::Float2, DeclType::Float3,
                                         DeclType::Float4};

    uint32_t position = fvf & Fvf::PositionMask;
    if (position == Fvf::XyzRhw) {
        add(DeclType::Float4, DeclUsage::PositionT, 0, 16);
    } else if (position >= Fvf::Xyz && position <= 0xe) {
        add(DeclType::Float3, DeclUsage::Position, 0, 12);
        // XYZB1..XYZB5 carry 1..5 blend values after the position.
        uint32_t betas = position >= Fvf::XyzB1 ? (position - Fvf::XyzRhw) / 2 : 0;
        // The last blend value can hold four byte indices instead of a weight. With three values
        // that leaves two weights, and the vertex so far takes 12 + 8 + 4 = 24 bytes.
        bool lastIsIndices = betas > 0 && (fvf & Fvf::LastBetaUByte4);
        uint32_t weights = lastIsIndices ? betas - 1 : betas;
        if (weights > 0 && weights <= 4)
            add(floatTypes[weights - 1], DeclUsage::BlendWeight, 0, uint16_t(4 * weights));
        if (lastIsIndices) add(DeclType::UByte4, DeclUsage::BlendIndices, 0, 4);
    }
    if (fvf & Fvf::Normal) add(DeclType::Float3, DeclUsage::Normal, 0, 12);
    if (fvf & 0x20) add(DeclType::Float1, DeclUsage::PointSize, 0, 4);
    if (fvf & Fvf::Diffuse) add(DeclType::Color, DeclUsage::Color, 0, 4);
    if (fvf & Fvf::Specular) add(DeclType::Color, DeclUsage::Color, 1, 4);
    uint32_t texSets = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
    for (uint32_t set = 0; set < texSets && set < 8; ++set) {
        // Two bits per set above bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static const uint8_t floatsOfCode[] = {2, 3, 4, 1};
        // Set 1 reads bits 18 and 19; a value of 3 there means one float.
        uint8_t floats = floatsOfCode[(fvf >> (16 + 2 * set)) & 3];
        add(floatTypes[floats - 1], DeclUsage::TexCoord, uint8_t(set), uint16_t(4 * floats));
    }
    // The final offset is the vertex size: position, normal and one two-float set give 12 + 12 + 8
    // = 32.
    stride = offset;
    return elements;
}

}  // namespace Platform

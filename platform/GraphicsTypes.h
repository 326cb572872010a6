#pragma once

#include <cstdint>

// Constants of the graphics device layer. Technique files and the engine's own tables carry these
// numbers, so they keep the values the data was written with.
namespace Platform {

// The engine's pixel-format codes.
enum class Format : uint32_t {
    R5G6B5 = 0,
    A1R5G5B5 = 1,
    A4R4G4B4 = 2,
    A8R8G8B8 = 3,
    A2B10G10R10 = 4,
    L16 = 5,
    G16R16 = 6,
    A16B16G16R16 = 7,
    A16B16G16R16F = 8,
    R32F = 9,
    G32R32F = 10,
    G16R16F = 11,
    DXT1 = 12,
    DXT3 = 13,
    DXT5 = 14,
    D24S8 = 15,
    D16 = 16,
};
constexpr uint32_t formatCount = 17;

// The format's name as the data spell it, for messages.
inline const char* formatName(Format format) {
    static const char* const names[formatCount] = {
        "R5G6B5",  "A1R5G5B5", "A4R4G4B4", "A8R8G8B8", "A2B10G10R10", "L16",
        "G16R16",  "A16B16G16R16", "A16B16G16R16F", "R32F", "G32R32F", "G16R16F",
        "DXT1",    "DXT3",     "DXT5",     "D24S8",    "D16"};
    const auto code = uint32_t(format);
    return code < formatCount ? names[code] : "unknown format";
}

inline bool isDepthFormat(Format format) {
    return format == Format::D24S8 || format == Format::D16;
}

enum class TextureKind : int32_t { Flat = 1, Cube = 2, Volume = 3 };

// Shader constant register files, four floats a register.
constexpr uint32_t vertexConstantRegisters = 256;
constexpr uint32_t pixelConstantRegisters = 224;
// Texture stages and vertex streams a device has.
constexpr uint32_t textureStageCount = 16;
constexpr uint32_t vertexStreamCount = 8;

enum class TextureUsage : uint32_t { Plain = 0, RenderTarget = 1, DepthStencil = 2 };

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

enum class TransformType : uint32_t { View = 2, Projection = 3, Texture0 = 16, World = 256 };

enum ClearFlags : uint32_t { ClearTarget = 1, ClearDepth = 2, ClearStencil = 4 };

// Render-state types and values the device layer interprets; any other type is kept as given.
namespace RenderState {
enum : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    AlphaBlendEnable = 27,
    TextureFactor = 60,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    Lighting = 137,
    Ambient = 139,
    PointSize = 154,
    PointSizeMin = 155,
    PointSpriteEnable = 156,
    PointScaleEnable = 157,
    PointScaleA = 158,
    PointScaleB = 159,
    PointScaleC = 160,
    PointSizeMax = 166,
    ColorWriteEnable = 168,
    BlendOp = 171,
    ScissorTestEnable = 174,
    SlopeScaleDepthBias = 175,
    TwoSidedStencilMode = 185,
    CcwStencilFail = 186,
    CcwStencilZFail = 187,
    CcwStencilPass = 188,
    CcwStencilFunc = 189,
    BlendFactor = 193,
    DepthBias = 195,
    SeparateAlphaBlendEnable = 206,
    SrcBlendAlpha = 207,
    DestBlendAlpha = 208,
    BlendOpAlpha = 209,
};
}  // namespace RenderState

enum FillMode : uint32_t { FillPoint = 1, FillWireframe = 2, FillSolid = 3 };
enum CullMode : uint32_t { CullNone = 1, CullClockwise = 2, CullCounterClockwise = 3 };
enum CompareFunc : uint32_t {
    CompareNever = 1,
    CompareLess,
    CompareEqual,
    CompareLessEqual,
    CompareGreater,
    CompareNotEqual,
    CompareGreaterEqual,
    CompareAlways,
};
enum BlendFactor : uint32_t {
    BlendZero = 1,
    BlendOne,
    BlendSrcColor,
    BlendInvSrcColor,
    BlendSrcAlpha,
    BlendInvSrcAlpha,
    BlendDestAlpha,
    BlendInvDestAlpha,
    BlendDestColor,
    BlendInvDestColor,
    BlendSrcAlphaSat,
    BlendBothSrcAlpha,
    BlendBothInvSrcAlpha,
    BlendBlendFactor,
    BlendInvBlendFactor,
};
enum BlendOperation : uint32_t { BlendAdd = 1, BlendSubtract, BlendRevSubtract, BlendMin, BlendMax };
enum StencilOperation : uint32_t {
    StencilKeep = 1,
    StencilZero,
    StencilReplace,
    StencilIncrSat,
    StencilDecrSat,
    StencilInvert,
    StencilIncr,
    StencilDecr,
};

namespace SamplerState {
enum : uint32_t {
    AddressU = 1,
    AddressV = 2,
    AddressW = 3,
    BorderColor = 4,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
    MipMapLodBias = 8,
    MaxMipLevel = 9,
    MaxAnisotropy = 10,
};
}  // namespace SamplerState

enum TextureAddress : uint32_t { AddressWrap = 1, AddressMirror, AddressClamp, AddressBorder };
enum TextureFilter : uint32_t { FilterNone = 0, FilterPoint, FilterLinear, FilterAnisotropic };

// One element of a vertex declaration, as technique files store it.
struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = 0;
    uint8_t method = 0;
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
};

namespace DeclType {
enum : uint8_t {
    Float1 = 0,
    Float2,
    Float3,
    Float4,
    Color,
    UByte4,
    Short2,
    Short4,
    UByte4N,
    Short2N,
    Short4N,
    UShort2N,
    UShort4N,
    UDec3,
    Dec3N,
    Float16x2,
    Float16x4,
    Unused,
};
}  // namespace DeclType

namespace DeclUsage {
enum : uint8_t {
    Position = 0,
    BlendWeight,
    BlendIndices,
    Normal,
    PointSize,
    TexCoord,
    Tangent,
    Binormal,
    TessFactor,
    PositionT,
    Color,
    Fog,
    Depth,
    Sample,
};
}  // namespace DeclUsage

// Flexible vertex format bits: what a vertex buffer's format word turns into.
namespace Fvf {
enum : uint32_t {
    PositionMask = 0x400e,
    Xyz = 0x2,
    XyzRhw = 0x4,
    XyzB1 = 0x6,
    XyzB2 = 0x8,
    XyzB3 = 0xa,
    Normal = 0x10,
    Diffuse = 0x40,
    Specular = 0x80,
    TexCountShift = 8,
    TexCountMask = 0xf00,
    LastBetaUByte4 = 0x1000,
};
}  // namespace Fvf

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

// What a device can do, for the choice of the hardware level.
struct DeviceCaps {
    uint32_t vertexShaderVersion = 0;  // major << 8 | minor in the low 16 bits
    uint32_t pixelShaderVersion = 0;
    uint32_t maxSimultaneousTextures = 0;
};

// A fixed-function light; colours are (r, g, b, a).
enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

struct LightDesc {
    LightType type = LightType::Directional;
    float diffuse[4] = {};
    float specular[4] = {};
    float ambient[4] = {};
    float position[3] = {};
    float direction[3] = {0, 0, 1};
    float range = 0;
    float falloff = 0;
    float attenuation[3] = {1, 0, 0};  // constant, linear, quadratic
    float innerAngle = 0;              // full cone angles in radians
    float outerAngle = 0;
};

// The fixed-function material; colours are (r, g, b, a).
struct MaterialDesc {
    float diffuse[4] = {1, 1, 1, 1};
    float ambient[4] = {1, 1, 1, 1};
    float specular[4] = {};
    float emissive[4] = {};
    float power = 0;
};

enum class VertexProcessing { Hardware, Software };

struct PresentParameters {
    int32_t backBufferWidth = 0;
    int32_t backBufferHeight = 0;
    Format backBufferFormat = Format::A8R8G8B8;
    Format depthStencilFormat = Format::D24S8;
    int32_t backBufferCount = 2;
    bool windowed = false;
    bool presentImmediately = false;
};

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    Format format = Format::A8R8G8B8;
};

}  // namespace Platform

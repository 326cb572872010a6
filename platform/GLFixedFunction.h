#pragma once

#include "platform/GraphicsTypes.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The fixed-function pipeline as GLSL: what a draw without a vertex or pixel shader runs. The
// device keeps the states; a compact key of what shapes the code picks a cached program, and the
// values (matrices, lights, colours) travel in the "FixedFunction" uniform block of the shared
// header.
namespace Platform {

// Texture-stage state types and values the generated stages read.
namespace StageState {
enum : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
    TextureTransformFlags = 24,
    ColorArg0 = 26,
    AlphaArg0 = 27,
    ResultArg = 28,
    Constant = 32,
};
constexpr uint32_t typeCount = 33;
}  // namespace StageState

namespace TextureOp {
enum : uint32_t {
    Disable = 1,
    SelectArg1,
    SelectArg2,
    Modulate,
    Modulate2x,
    Modulate4x,
    Add,
    AddSigned,
    AddSigned2x,
    Subtract,
    AddSmooth,
    BlendDiffuseAlpha,
    BlendTextureAlpha,
    BlendFactorAlpha,
    BlendTextureAlphaPM,
    BlendCurrentAlpha,
    PreModulate,
    ModulateAlphaAddColor,
    ModulateColorAddAlpha,
    ModulateInvAlphaAddColor,
    ModulateInvColorAddAlpha,
    BumpEnvMap,
    BumpEnvMapLuminance,
    DotProduct3,
    MultiplyAdd,
    Lerp,
};
}  // namespace TextureOp

namespace TextureArg {
enum : uint32_t {
    Diffuse = 0,
    Current = 1,
    Texture = 2,
    Factor = 3,
    Specular = 4,
    Temp = 5,
    Constant = 6,
    SelectMask = 0xf,
    Complement = 0x10,
    AlphaReplicate = 0x20,
};
}  // namespace TextureArg

// Render states only the fixed-function code reads.
namespace FixedState {
enum : uint32_t {
    ShadeMode = 9,
    FogEnable = 28,
    SpecularEnable = 29,
    FogColor = 34,
    FogTableMode = 35,
    FogStart = 36,
    FogEnd = 37,
    FogDensity = 38,
    RangeFogEnable = 48,
    TextureFactor = 60,
    FogVertexMode = 140,
    ColorVertex = 141,
    LocalViewer = 142,
    NormalizeNormals = 143,
    DiffuseMaterialSource = 145,
    SpecularMaterialSource = 146,
    AmbientMaterialSource = 147,
    EmissiveMaterialSource = 148,
};
}  // namespace FixedState

enum ShadeMode : uint32_t { ShadeFlat = 1, ShadeGouraud = 2 };
enum FogMode : uint32_t { FogNone = 0, FogExp, FogExp2, FogLinear };
enum MaterialSource : uint32_t { SourceMaterial = 0, SourceColour1, SourceColour2 };

// Texture coordinate generation, in the high half of a stage's coordinate index.
namespace TexCoordGen {
enum : uint32_t {
    PassThrough = 0,
    CameraSpaceNormal = 0x10000,
    CameraSpacePosition = 0x20000,
    CameraSpaceReflection = 0x30000,
};
}  // namespace TexCoordGen

constexpr uint32_t textureTransformProjected = 256;
constexpr uint32_t fixedLightCount = 8;
constexpr uint32_t fixedStageCount = 8;

// Everything the fixed-function pipeline reads, as the device was told it.
struct FixedFunctionState {
    FixedFunctionState();

    // Render states: the device's map, the original device's default for a type not in it.
    const std::unordered_map<uint32_t, uint32_t>* renderStates = nullptr;
    uint32_t renderState(uint32_t type) const;

    std::array<std::array<uint32_t, StageState::typeCount>, fixedStageCount> stages{};
    std::array<float, 16> world{}, view{}, projection{};
    float viewportHeight = 0;
    std::array<std::array<float, 16>, fixedStageCount> textureMatrices{};
    std::array<LightDesc, fixedLightCount> lights{};
    std::array<bool, fixedLightCount> lightEnabled{};
    MaterialDesc material;
};

// The sampler kind each stage's texture has: 0 none, else the texture kind.
using StageTextureKinds = std::array<uint8_t, fixedStageCount>;

// What shapes the generated vertex code.
struct FixedVertexKey {
    uint8_t pretransformed = 0;
    uint8_t hasNormal = 0, hasDiffuse = 0, hasSpecular = 0, hasPointSize = 0, hasFog = 0;
    uint8_t lighting = 0, specular = 0, localViewer = 0, normalize = 0;
    uint8_t diffuseSource = 0, specularSource = 0, ambientSource = 0, emissiveSource = 0;
    uint8_t vertexFog = 0, rangeFog = 0;
    uint8_t stageCount = 0;
    std::array<uint8_t, fixedLightCount> lightTypes{};     // 0: off
    std::array<uint8_t, 8> texCoordSizes{};                  // per set: components, 0 absent
    std::array<uint32_t, fixedStageCount> texCoordIndex{};   // per stage
    std::array<uint16_t, fixedStageCount> transformFlags{};  // per stage
    auto operator<=>(const FixedVertexKey&) const = default;
};

// What shapes the generated pixel code.
struct FixedPixelKey {
    struct Stage {
        uint8_t colourOp = 0, alphaOp = 0;
        std::array<uint8_t, 3> colourArgs{}, alphaArgs{};  // arguments 0, 1, 2
        uint8_t result = 0;
        uint8_t textureKind = 0;
        uint8_t projected = 0;  // components of a projected coordinate, 0 when not
        auto operator<=>(const Stage&) const = default;
    };
    uint8_t stageCount = 0;
    std::array<Stage, fixedStageCount> stages{};
    uint8_t flat = 0, specular = 0, spriteCoordinates = 0;
    uint8_t fog = 0;  // 0 off, 1 the vertex's factor, else 1 + the table mode
    auto operator<=>(const FixedPixelKey&) const = default;
};

// The stages in use: those before the first whose colour operation is Disable.
uint32_t activeStageCount(const FixedFunctionState& state);

// Elements whose attribute lies at or beyond attributeLimit are not drawn.
FixedVertexKey fixedVertexKey(const FixedFunctionState& state,
                              const std::vector<VertexElement>& elements, int32_t attributeLimit);
// points: the draw is a point list, whose sprites may take their own coordinates.
FixedPixelKey fixedPixelKey(const FixedFunctionState& state, const StageTextureKinds& kinds,
                            bool points);

// Bodies to compile behind the shared header.
std::string fixedVertexShader(const FixedVertexKey& key);
std::string fixedPixelShader(const FixedPixelKey& key);

// The "FixedFunction" uniform block's contents (std140), and its declaration.
std::vector<float> fixedFunctionBlock(const FixedFunctionState& state);
std::string fixedFunctionBlockSource();

}  // namespace Platform

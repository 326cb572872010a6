/*
 * Holds the starting values of the fixed-function state and flattens that state into the floats a
 * uniform buffer takes. Construction sets identity matrices and stage defaults, while render
 * states are looked up on demand and fall back on a table of defaults. The packed block and its
 * GLSL declaration describe one layout twice, and nothing here checks that they agree, so a member
 * added, moved or resized in one must change the same way in the other.
 */
#include "platform/GLFixedFunction.h"

#include <bit>
#include <cmath>

namespace Platform {

namespace {

constexpr std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The original device's defaults for the states the fixed-function code reads.
uint32_t defaultRenderState(uint32_t type) {
    using namespace FixedState;
    // Float-valued states are kept as their bit patterns, so their defaults are bit-cast too: 1.0f
    // is returned as 0x3f800000. A type not listed gives 0, which also reads back as 0.0f, as for
    // FogStart.
    switch (type) {
        case RenderState::Lighting:
        case ColorVertex:
        case LocalViewer: return 1;
        case FixedState::ShadeMode: return ShadeGouraud;
        case FogEnd:
        case FogDensity:
        case RenderState::PointSize:
        case RenderState::PointSizeMin:
        case RenderState::PointScaleA: return std::bit_cast<uint32_t>(1.0f);
        case RenderState::PointSizeMax: return std::bit_cast<uint32_t>(64.0f);
        case TextureFactor: return 0xffffffff;
        case DiffuseMaterialSource: return SourceColour1;
        case SpecularMaterialSource: return SourceColour2;
        case RenderState::AlphaFunc: return CompareAlways;
        default: return 0;
    }
}

void push(std::vector<float>& block, const float* values, size_t count) {
    block.insert(block.end(), values, values + count);
}

// Takes the bytes in red, green, blue, alpha order, the order of a GLSL vec4, although alpha is
// the top byte of the packed value: 0x80ff0000 becomes (1, 0, 0, 0.502).
void pushColour(std::vector<float>& block, uint32_t argb) {
    const float colour[4] = {float((argb >> 16) & 0xff) / 255.0f,
                             float((argb >> 8) & 0xff) / 255.0f, float(argb & 0xff) / 255.0f,
                             float(argb >> 24) / 255.0f};
    push(block, colour, 4);
}

void pushVector(std::vector<float>& block, float x, float y, float z, float w) {
    const float vector[4] = {x, y, z, w};
    push(block, vector, 4);
}

}  // namespace

FixedFunctionState::FixedFunctionState() {
    world = view = projection = identity;
    textureMatrices.fill(identity);
    for (uint32_t stage = 0; stage < fixedStageCount; ++stage) {
        auto& values = stages[stage];
        bool first = stage == 0;
        // Only stage 0 starts enabled, so activeStageCount gives 1 for a fresh state. That stage
        // multiplies the texture's colour by the incoming one and takes alpha from the texture
        // alone.
        values[StageState::ColorOp] = first ? TextureOp::Modulate : TextureOp::Disable;
        values[StageState::AlphaOp] = first ? TextureOp::SelectArg1 : TextureOp::Disable;
        values[StageState::ColorArg1] = values[StageState::AlphaArg1] = TextureArg::Texture;
        values[StageState::ColorArg2] = values[StageState::AlphaArg2] = TextureArg::Current;
        values[StageState::ColorArg0] = values[StageState::AlphaArg0] = TextureArg::Current;
        values[StageState::ResultArg] = TextureArg::Current;
        // Each stage starts on the coordinate set of its own number, with the generation bits in
        // the high half clear.
        values[StageState::TexCoordIndex] = stage;
    }
}

uint32_t FixedFunctionState::renderState(uint32_t type) const {
    if (renderStates) {
        // A value found in the map wins even when it is 0; the default serves only types that have
        // no entry, or a state whose map pointer is still null.
        auto found = renderStates->find(type);
        if (found != renderStates->end()) return found->second;
    }
    return defaultRenderState(type);
}

uint32_t activeStageCount(const FixedFunctionState& state) {
    uint32_t count = 0;
    // The bound is tested before the stage is read, so eight enabled stages end the loop without
    // indexing past the array. Stages after a gap do not count: Modulate, Disable, Modulate gives
    // 1.
    while (count < fixedStageCount &&
           state.stages[count][StageState::ColorOp] != TextureOp::Disable)
        ++count;
    return count;
}

std::string fixedFunctionBlockSource() {
    // The array sizes are written out as 8, so they must follow fixedLightCount and
    // fixedStageCount if those change. Using only mat4 and vec4 members keeps std140 free of
    // padding, which lets the packing code append floats without aligning them.
    return "layout(std140) uniform FixedFunction {\n"
           "    mat4 ffWorld, ffView, ffProjection;\n"
           "    mat4 ffTextureMatrix[8];\n"
           "    vec4 ffLightDiffuse[8], ffLightSpecular[8], ffLightAmbient[8];\n"
           "    vec4 ffLightPosition[8];     // w: range\n"
           "    vec4 ffLightDirection[8];    // w: falloff\n"
           "    vec4 ffLightAttenuation[8];\n"
           "    vec4 ffLightSpot[8];         // cosines of the half inner and outer angles\n"
           "    vec4 ffMaterialDiffuse, ffMaterialAmbient, ffMaterialSpecular, "
           "ffMaterialEmissive;\n"
           "    vec4 ffAmbient, ffTextureFactor, ffFogColour;\n"
           "    vec4 ffFog;                  // start, end, density, specular power\n"
           "    vec4 ffAlphaTest;            // reference, comparison\n"
           "    vec4 ffStageConstant[8];\n"
           "    vec4 ffPointSize;            // size, minimum, maximum, viewport height\n"
           "    vec4 ffPointScale;           // A, B, C, whether the size scales\n"
           "};\n";
}

std::vector<float> fixedFunctionBlock(const FixedFunctionState& state) {
    using namespace FixedState;
    std::vector<float> block;
    // The block comes to 476 floats: 176 for matrices, 224 for lights, 16 for the material and 60
    // for the rest. The reservation therefore covers it without regrowth.
    block.reserve(512);
    push(block, state.world.data(), 16);
    push(block, state.view.data(), 16);
    push(block, state.projection.data(), 16);
    for (const auto& matrix : state.textureMatrices) push(block, matrix.data(), 16);
    // The uniform block holds one array per light property, not an array of lights, hence a
    // separate pass for each. Disabled lights are written as well, since every slot must keep its
    // place.
    for (const LightDesc& light : state.lights) push(block, light.diffuse, 4);
    for (const LightDesc& light : state.lights) push(block, light.specular, 4);
    for (const LightDesc& light : state.lights) push(block, light.ambient, 4);
    for (const LightDesc& light : state.lights)
        pushVector(block, light.position[0], light.position[1], light.position[2], light.range);
    for (const LightDesc& light : state.lights)
        pushVector(block, light.direction[0], light.direction[1], light.direction[2],
                   light.falloff);
    for (const LightDesc& light : state.lights)
        pushVector(block, light.attenuation[0], light.attenuation[1], light.attenuation[2], 0);
    // Halving comes first because the angles span the whole cone. An inner angle of 60 degrees,
    // held in radians, is stored as cos(30 degrees), about 0.866.
    for (const LightDesc& light : state.lights)
        pushVector(block, std::cos(light.innerAngle / 2), std::cos(light.outerAngle / 2), 0, 0);
    push(block, state.material.diffuse, 4);
    push(block, state.material.ambient, 4);
    push(block, state.material.specular, 4);
    push(block, state.material.emissive, 4);
    pushColour(block, state.renderState(RenderState::Ambient));
    pushColour(block, state.renderState(TextureFactor));
    pushColour(block, state.renderState(FogColor));
    pushVector(block, std::bit_cast<float>(state.renderState(FogStart)),
               std::bit_cast<float>(state.renderState(FogEnd)),
               std::bit_cast<float>(state.renderState(FogDensity)), state.material.power);
    // Only the low byte of the reference counts, scaled to 0..1, so 0x80 gives 0.502. With the
    // test disabled the comparison is sent as CompareAlways, so the stored function has no effect.
    pushVector(block, float(state.renderState(RenderState::AlphaRef) & 0xff) / 255.0f,
               float(state.renderState(RenderState::AlphaTestEnable)
                         ? state.renderState(RenderState::AlphaFunc)
                         : CompareAlways),
               0, 0);
    for (const auto& stage : state.stages) pushColour(block, stage[StageState::Constant]);
    auto real = [&state](uint32_t type) { return std::bit_cast<float>(state.renderState(type)); };
    pushVector(block, real(RenderState::PointSize), real(RenderState::PointSizeMin),
               real(RenderState::PointSizeMax), state.viewportHeight);
    pushVector(block, real(RenderState::PointScaleA), real(RenderState::PointScaleB),
               real(RenderState::PointScaleC),
               state.renderState(RenderState::PointScaleEnable) ? 1.0f : 0.0f);
    return block;
}

}  // namespace Platform

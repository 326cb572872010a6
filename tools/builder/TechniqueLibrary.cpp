/*
 * Holds one default record for each named device state, in a fixed order that gives every name its
 * slot number. The constructor fills the table through add, which numbers a record and files its
 * name, and the shared instance is read-only after that. Technique builders ask for a state by
 * name, take the copy as it is or with another value, and so get records whose slots agree with
 * the table.
 */
#include "builder/TechniqueLibrary.h"

#include "core/base/Errors.h"
#include "platform/GLFixedFunction.h"

#include <bit>

namespace Builder {

namespace {

namespace P = Platform;
using Record = DeviceStateRecord;

// These counts decide which names exist: s0 to s7 with their textures, vc0 to vc47 and pc0 to
// pc23. Asking state for one beyond them throws.
constexpr uint32_t samplerCount = 8;
constexpr uint32_t vertexRegisterCount = 48;
constexpr uint32_t pixelRegisterCount = 24;

}  // namespace

// The order of the add calls sets the slot numbers, so a state inserted in the middle shifts all
// the later ones. The 30 render states take slots 0 to 29, and s0.addressU is 30.
TechniqueLibrary::TechniqueLibrary() {
    using namespace P::RenderState;
    namespace F = P::FixedState;
    // Each entry is a name, the device's state number and the default value. Values are raw 32-bit
    // words, so float states go in as their bits: 1.0f is 0x3f800000.
    const std::pair<const char*, std::pair<uint32_t, uint32_t>> renderStates[] = {
        {"zEnable", {ZEnable, 1}},
        {"zWriteEnable", {ZWriteEnable, 1}},
        {"zFunc", {ZFunc, P::CompareLessEqual}},
        {"cullMode", {CullMode, P::CullCounterClockwise}},
        {"alphaBlendEnable", {AlphaBlendEnable, 0}},
        {"srcBlend", {SrcBlend, P::BlendOne}},
        {"destBlend", {DestBlend, P::BlendZero}},
        {"blendOp", {BlendOp, P::BlendAdd}},
        {"colorWriteEnable", {ColorWriteEnable, 0xf}},
        {"stencilEnable", {StencilEnable, 0}},
        {"stencilFunc", {StencilFunc, P::CompareAlways}},
        {"stencilRef", {StencilRef, 0}},
        {"stencilMask", {StencilMask, 0xffffffff}},
        {"stencilWriteMask", {StencilWriteMask, 0xffffffff}},
        {"stencilFail", {StencilFail, P::StencilKeep}},
        {"stencilZFail", {StencilZFail, P::StencilKeep}},
        {"stencilPass", {StencilPass, P::StencilKeep}},
        {"depthBias", {DepthBias, 0}},
        {"slopeScaleDepthBias", {SlopeScaleDepthBias, 0}},
        {"textureFactor", {TextureFactor, 0xffffffff}},
        {"alphaTestEnable", {AlphaTestEnable, 0}},
        {"alphaRef", {AlphaRef, 0}},
        {"alphaFunc", {AlphaFunc, P::CompareAlways}},
        {"fogEnable", {F::FogEnable, 0}},
        {"fogColor", {F::FogColor, 0}},
        {"fogTableMode", {F::FogTableMode, P::FogNone}},
        {"fogVertexMode", {F::FogVertexMode, P::FogNone}},
        {"fogStart", {F::FogStart, std::bit_cast<uint32_t>(0.0f)}},
        {"fogEnd", {F::FogEnd, std::bit_cast<uint32_t>(1.0f)}},
        {"fogDensity", {F::FogDensity, std::bit_cast<uint32_t>(1.0f)}},
    };
    // The slot of 0 passed here and below is only a filler that add overwrites.
    for (const auto& [name, state] : renderStates)
        add(name, Record::render(0, state.first, state.second));
    // Six records a sampler, its texture last: texture0 is at slot 35 and s1.addressU at 36.
    for (uint32_t sampler = 0; sampler < samplerCount; ++sampler) {
        using namespace P::SamplerState;
        const std::string prefix = "s" + std::to_string(sampler) + ".";
        add(prefix + "addressU", Record::sampler(0, sampler, AddressU, P::AddressWrap));
        add(prefix + "addressV", Record::sampler(0, sampler, AddressV, P::AddressWrap));
        add(prefix + "magFilter", Record::sampler(0, sampler, MagFilter, P::FilterPoint));
        add(prefix + "minFilter", Record::sampler(0, sampler, MinFilter, P::FilterPoint));
        add(prefix + "mipFilter", Record::sampler(0, sampler, MipFilter, P::FilterNone));
        add("texture" + std::to_string(sampler), Record::texture(0, sampler));
    }
    // The texture stages, with the device's defaults: stage 0 modulates its texture with the
    // diffuse colour, the others are off.
    for (uint32_t stage = 0; stage < P::fixedStageCount; ++stage) {
        using namespace P::StageState;
        namespace Arg = P::TextureArg;
        // Only stage 0 has working operations. Its alpha comes from the texture alone, while its
        // colour is multiplied by the diffuse one.
        const bool first = stage == 0;
        const std::pair<const char*, std::pair<uint32_t, uint32_t>> stageStates[] = {
            {"colorOp", {ColorOp, first ? P::TextureOp::Modulate : P::TextureOp::Disable}},
            {"colorArg1", {ColorArg1, Arg::Texture}},
            {"colorArg2", {ColorArg2, Arg::Current}},
            {"alphaOp", {AlphaOp, first ? P::TextureOp::SelectArg1 : P::TextureOp::Disable}},
            {"alphaArg1", {AlphaArg1, Arg::Texture}},
            {"alphaArg2", {AlphaArg2, Arg::Current}},
            {"texCoordIndex", {TexCoordIndex, stage}},
            {"textureTransformFlags", {TextureTransformFlags, 0}},
        };
        const std::string prefix = "t" + std::to_string(stage) + ".";
        for (const auto& [name, state] : stageStates)
            add(prefix + name, Record::stage(0, stage, state.first, state.second));
    }
    // One position of three floats, hence 12 bytes to a vertex.
    add("declaration", Record::declaration(0, {positionElement()}, {12}));
    add("vertexShader", Record::shader(false, 0, ""));
    add("pixelShader", Record::shader(true, 0, ""));
    // Each default covers a single register, but a technique's record may cover more: the sign's
    // matrix sits in the slot of vc0 and fills vc0 to vc3.
    for (uint32_t reg = 0; reg < vertexRegisterCount; ++reg)
        add("vc" + std::to_string(reg), Record::vertexConst(0, reg, {{0, 0, 0, 0}}));
    for (uint32_t reg = 0; reg < pixelRegisterCount; ++reg)
        add("pc" + std::to_string(reg), Record::pixelConst(0, reg, {{0, 0, 0, 0}}));
}

const TechniqueLibrary& TechniqueLibrary::instance() {
    // Built on the first call and once only, even if threads race for it, as the language
    // guarantees for local statics.
    static const TechniqueLibrary library;
    return library;
}

P::VertexElement TechniqueLibrary::positionElement() {
    return {0, 0, P::DeclType::Float3, 0, P::DeclUsage::Position, 0};
}

// Returns a copy, so a caller can change it without touching the shared table. An unknown name
// throws, which stops the build at a misspelt state.
Record TechniqueLibrary::state(const std::string& name) const {
    auto found = slots_.find(name);
    if (found == slots_.end())
        throw Base::Errors::Simple("technique library: no state \"" + name + "\"");
    return states_[found->second];
}

// Replaces the value alone and keeps the slot and the rest of the record. A float must be passed
// as its bits, as in the table of defaults.
Record TechniqueLibrary::state(const std::string& name, uint32_t value) const {
    Record record = state(name);
    record.value = value;
    return record;
}

void TechniqueLibrary::add(const std::string& name, Record record) {
    // The size before the push is the index the record is about to take, so slot, name and
    // position agree only if these steps stay in this order. A repeated name would point to the
    // newer record, with the older one keeping its slot.
    record.slot = uint32_t(states_.size());
    slots_[name] = states_.size();
    states_.push_back(std::move(record));
}

}  // namespace Builder

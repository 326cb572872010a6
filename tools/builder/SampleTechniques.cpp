// The sample techniques and the library they share, from one schema: techniques name library
// states by name, so their slot numbers always agree with tech.bin.
#include "builder/SampleTechniques.h"

#include "core/base/Errors.h"
#include "core/res/Resource.h"
#include "formats/TechniqueWriter.h"

#include <filesystem>
#include <map>
#include <vector>

namespace Builder {

namespace {

namespace P = Platform;
using Record = DeviceStateRecord;

constexpr uint32_t samplerCount = 8;
constexpr uint32_t vertexRegisterCount = 32;
constexpr uint32_t pixelRegisterCount = 16;
// The automatic matrix world x view x projection.
constexpr uint32_t worldViewProjection = 16;

// The library: each state under the name techniques use for its slot. Render states the render
// device sets itself (fill mode, point sprites) are not here.
class Library {
public:
    Library() {
        using namespace P::RenderState;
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
        };
        for (const auto& [name, state] : renderStates)
            add(name, Record::render(0, state.first, state.second));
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
        add("declaration", Record::declaration(0, {positionElement()}, {12}));
        add("vertexShader", Record::shader(false, 0, ""));
        add("pixelShader", Record::shader(true, 0, ""));
        for (uint32_t reg = 0; reg < vertexRegisterCount; ++reg)
            add("vc" + std::to_string(reg), Record::vertexConst(0, reg, {{0, 0, 0, 0}}));
        for (uint32_t reg = 0; reg < pixelRegisterCount; ++reg)
            add("pc" + std::to_string(reg), Record::pixelConst(0, reg, {{0, 0, 0, 0}}));
    }

    static P::VertexElement positionElement() {
        return {0, 0, P::DeclType::Float3, 0, P::DeclUsage::Position, 0};
    }

    const std::vector<Record>& states() const { return states_; }

    // The library's state of that name, as a technique's request: same kind and slot, its value
    // left to the caller.
    Record state(const std::string& name) const {
        auto found = slots_.find(name);
        if (found == slots_.end())
            throw Base::Errors::Simple("technique library: no state \"" + name + "\"");
        return states_[found->second];
    }
    uint32_t slot(const std::string& name) const { return state(name).slot; }

private:
    void add(const std::string& name, Record record) {
        record.slot = uint32_t(states_.size());
        slots_[name] = states_.size();
        states_.push_back(std::move(record));
    }

    std::vector<Record> states_;
    std::map<std::string, size_t> slots_;
};

const Library& library() {
    static const Library instance;
    return instance;
}

Record renderState(const std::string& name, uint32_t value) {
    Record state = library().state(name);
    state.value = value;
    return state;
}

// The transform of every vertex shader: positions times world x view x projection, whose
// registers hold the matrix's columns.
Record worldViewProjectionConstant() {
    return Record::vertexConst(library().slot("vc0"), 0, std::vector<std::array<float, 4>>(4),
                               worldViewProjection);
}

const char* const positionTransform =
    "vec4 transformed(vec3 position) {\n"
    "    return vec4(position, 1.0) * mat4(vc[0], vc[1], vc[2], vc[3]);\n"
    "}\n";

// A flat colour, the named value "color" (alpha, red, green, blue when set).
Formats::TechniqueFileDesc solidTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    Base::Variant white;
    const float opaqueWhite[4] = {1, 1, 1, 1};
    white.setFloat4(opaqueWhite);
    file.parameters = {{"color", white}};
    file.namedStates = {{"color", Record::pixelConst(lib.slot("pc0"), 0, {{1, 1, 1, 1}})}};
    file.fixedStates = {
        Record::declarationEntry(lib.slot("declaration"), 0),
        Record::shader(false, lib.slot("vertexShader"),
                       std::string("layout(location = ATTR_POSITION) in vec3 position;\n") +
                           positionTransform +
                           "void main() { gl_Position = transformed(position); }\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       "out vec4 colour;\n"
                       "void main() { colour = pc[0]; }\n"),
        worldViewProjectionConstant(),
        renderState("cullMode", P::CullNone),
    };
    return file;
}

// The texture "tBase" on stage 0, sampled at the vertices' first texture coordinates.
Formats::TechniqueFileDesc texturedTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    const P::VertexElement uv{0, 12, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    Record clampU = lib.state("s0.addressU"), clampV = lib.state("s0.addressV");
    clampU.value = clampV.value = P::AddressClamp;
    file.fixedStates = {
        Record::declaration(lib.slot("declaration"), {Library::positionElement(), uv}, {20}),
        Record::shader(false, lib.slot("vertexShader"),
                       std::string("layout(location = ATTR_POSITION) in vec3 position;\n"
                                   "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                                   "out vec2 texcoord;\n") +
                           positionTransform +
                           "void main() { gl_Position = transformed(position); texcoord = uv; }\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in vec2 texcoord;\n"
                       "out vec4 colour;\n"
                       "void main() { colour = texture(s0, texcoord); }\n"),
        worldViewProjectionConstant(),
        renderState("cullMode", P::CullNone),
        clampU,
        clampV,
    };
    return file;
}

// States shared by screen-space techniques: pre-transformed pixels with their texture on
// "tBase", blended over what is drawn, without depth or culling, filtered linearly and clamped.
std::vector<Record> screenSpaceStates() {
    const Library& lib = library();
    std::vector<Record> states = {
        renderState("cullMode", P::CullNone),
        renderState("zEnable", 0),
        renderState("zWriteEnable", 0),
        renderState("alphaBlendEnable", 1),
        renderState("srcBlend", P::BlendSrcAlpha),
        renderState("destBlend", P::BlendInvSrcAlpha),
    };
    for (const auto& [name, value] :
         {std::pair{"s0.addressU", uint32_t(P::AddressClamp)}, {"s0.addressV", P::AddressClamp},
          {"s0.magFilter", P::FilterLinear}, {"s0.minFilter", P::FilterLinear}}) {
        Record sampler = lib.state(name);
        sampler.value = value;
        states.push_back(sampler);
    }
    return states;
}

// Window pixels to clip space by the render target's size.
const char* const pixelsToClip =
    "vec4 clipOf(vec4 position) {\n"
    "    return vec4(position.x / targetSize.x * 2.0 - 1.0,\n"
    "                1.0 - position.y / targetSize.y * 2.0, 0.0, 1.0);\n"
    "}\n";

// Screen-space text: pre-transformed vertices {x, y, z, rhw, u, v} in pixels of the render
// target, the page on "tBase" with its coverage in alpha. Pixel centres fall on texel centres.
Formats::TechniqueFileDesc fontTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    const P::VertexElement position{0, 0, P::DeclType::Float4, 0, P::DeclUsage::PositionT, 0};
    const P::VertexElement uv{0, 16, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    file.fixedStates = {
        Record::declaration(lib.slot("declaration"), {position, uv}, {24}),
        Record::shader(false, lib.slot("vertexShader"),
                       std::string("layout(location = ATTR_POSITION) in vec4 position;\n"
                                   "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                                   "out vec2 texcoord;\n") +
                           pixelsToClip +
                           "void main() { gl_Position = clipOf(position); texcoord = uv; }\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in vec2 texcoord;\n"
                       "out vec4 colour;\n"
                       "void main() { colour = texture(s0, texcoord); }\n"),
    };
    for (Record& state : screenSpaceStates()) file.fixedStates.push_back(state);
    return file;
}

// GUI images: vertices {x, y, z, rhw, colour, u, v} (28 bytes) in window pixels; the texture
// times the vertex colour, whose alpha is the component's opacity.
Formats::TechniqueFileDesc guiImageTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    const P::VertexElement position{0, 0, P::DeclType::Float4, 0, P::DeclUsage::PositionT, 0};
    const P::VertexElement colour{0, 16, P::DeclType::Color, 0, P::DeclUsage::Color, 0};
    const P::VertexElement uv{0, 20, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    file.fixedStates = {
        Record::declaration(lib.slot("declaration"), {position, colour, uv}, {28}),
        Record::shader(false, lib.slot("vertexShader"),
                       std::string("layout(location = ATTR_POSITION) in vec4 position;\n"
                                   "layout(location = ATTR_COLOR0) in vec4 colour;\n"
                                   "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                                   "out vec4 tint;\n"
                                   "out vec2 texcoord;\n") +
                           pixelsToClip +
                           "void main() {\n"
                           "    gl_Position = clipOf(position);\n"
                           "    tint = colour;\n"
                           "    texcoord = uv;\n"
                           "}\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in vec4 tint;\n"
                       "in vec2 texcoord;\n"
                       "out vec4 colour;\n"
                       "void main() { colour = texture(s0, texcoord) * tint; }\n"),
    };
    for (Record& state : screenSpaceStates()) file.fixedStates.push_back(state);
    return file;
}

// GUI texts: the "font" vertices, the glyph page times a colour the text sets: four floats
// "fontColor", or at hardware level 0 the packed word "ffpFontColor" (the texture factor).
Formats::TechniqueFileDesc guiFontTechnique(int32_t capsLevel) {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    Base::Variant white;
    const float opaqueWhite[4] = {1, 1, 1, 1};
    white.setFloat4(opaqueWhite);
    file.namedStates = {{"tBase", lib.state("texture0")}};
    if (capsLevel == 0) {
        file.namedStates.push_back({"ffpFontColor", lib.state("textureFactor")});
    } else {
        file.parameters = {{"fontColor", white}};
        file.namedStates.push_back(
            {"fontColor", Record::pixelConst(lib.slot("pc0"), 0, {{1, 1, 1, 1}})});
    }
    const P::VertexElement position{0, 0, P::DeclType::Float4, 0, P::DeclUsage::PositionT, 0};
    const P::VertexElement uv{0, 16, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    file.fixedStates = {
        Record::declaration(lib.slot("declaration"), {position, uv}, {24}),
        Record::shader(false, lib.slot("vertexShader"),
                       std::string("layout(location = ATTR_POSITION) in vec4 position;\n"
                                   "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                                   "out vec2 texcoord;\n") +
                           pixelsToClip +
                           "void main() { gl_Position = clipOf(position); texcoord = uv; }\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       capsLevel == 0 ? "uniform sampler2D s0;\n"
                                        "in vec2 texcoord;\n"
                                        "out vec4 colour;\n"
                                        "void main() { colour = texture(s0, texcoord); }\n"
                                      : "uniform sampler2D s0;\n"
                                        "in vec2 texcoord;\n"
                                        "out vec4 colour;\n"
                                        "void main() { colour = texture(s0, texcoord) * pc[0]; }\n"),
    };
    for (Record& state : screenSpaceStates()) file.fixedStates.push_back(state);
    return file;
}

// A mesh surface: its base texture, shaded by the normal's turn to the sky. The mesh's vertex
// buffer sets the vertex format.
Formats::TechniqueFileDesc meshTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    Record linear = lib.state("s0.minFilter"), magnify = lib.state("s0.magFilter");
    linear.value = magnify.value = P::FilterLinear;
    file.fixedStates = {
        Record::shader(false, lib.slot("vertexShader"),
                       std::string("layout(location = ATTR_POSITION) in vec3 position;\n"
                                   "layout(location = ATTR_NORMAL) in vec3 normal;\n"
                                   "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                                   "out vec2 texcoord;\n"
                                   "out float shade;\n") +
                           positionTransform +
                           "void main() {\n"
                           "    gl_Position = transformed(position);\n"
                           "    texcoord = uv;\n"
                           "    vec3 sky = normalize(vec3(0.4, 1.0, 0.3));\n"
                           "    shade = 0.45 + 0.55 * max(dot(normalize(normal), sky), 0.0);\n"
                           "}\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in vec2 texcoord;\n"
                       "in float shade;\n"
                       "out vec4 colour;\n"
                       "void main() { colour = vec4(texture(s0, texcoord).rgb * shade, 1.0); }\n"),
        worldViewProjectionConstant(),
        linear,
        magnify,
    };
    return file;
}

Formats::TechniqueFileDesc cullTechnique(uint32_t mode) {
    Formats::TechniqueFileDesc file;
    file.fixedStates = {renderState("cullMode", mode)};
    return file;
}

}  // namespace

void addFontTechnique(Formats::PackWriter& pack) {
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("font")},
                  {Formats::techniqueFileBytes(fontTechnique())});
}

void addGuiTechniques(Formats::PackWriter& pack, int32_t capsLevel) {
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("gui_normal")},
                  {Formats::techniqueFileBytes(guiImageTechnique())});
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("guiFont")},
                  {Formats::techniqueFileBytes(guiFontTechnique(capsLevel))});
}

void addMeshTechnique(Formats::PackWriter& pack, const std::string& name,
                      const TechDefines& defines) {
    Base::VariantList key = {Base::intValue(resTechnique), Base::stringValue(name)};
    for (const auto& [define, value] : defines) {
        key.push_back(Base::stringValue(define));
        key.push_back(Base::stringValue(value));
    }
    pack.addEntry(key, {Formats::techniqueFileBytes(meshTechnique())});
}

void addCullTechniques(Formats::PackWriter& pack) {
    const std::pair<const char*, uint32_t> techniques[] = {
        {"cullNone", P::CullNone},
        {"cullCW", P::CullClockwise},
        {"cullCCW", P::CullCounterClockwise},
    };
    for (const auto& [name, mode] : techniques)
        pack.addEntry({Base::intValue(resTechnique), Base::stringValue(name)},
                      {Formats::techniqueFileBytes(cullTechnique(mode))});
}

void writeTechniqueLibrary(const std::string& folder) {
    std::filesystem::create_directories(folder + "/bin/PC");
    Formats::saveTechniqueLibrary(folder + "/bin/PC/tech.bin", library().states());
}

void addStartupTechniques(Formats::PackWriter& pack) {
    using Base::intValue;
    using Base::stringValue;
    // "testSOLID" is what the collision scene asks for at start-up.
    const std::pair<const char*, Formats::TechniqueFileDesc> techniques[] = {
        {"testSOLID", solidTechnique()},
        {"testTEXTURED", texturedTechnique()},
    };
    for (const auto& [name, file] : techniques)
        pack.addEntry({intValue(resTechnique), stringValue(name)},
                      {Formats::techniqueFileBytes(file)});
}

}  // namespace Builder

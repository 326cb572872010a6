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
constexpr uint32_t vertexRegisterCount = 48;
constexpr uint32_t pixelRegisterCount = 16;
// The automatic matrices world x view x projection, world, and the inverse view.
constexpr uint32_t worldViewProjection = 16;
constexpr uint32_t worldMatrix = 10;
constexpr uint32_t inverseView = 5;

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
                       // Texture coordinate set i sits at ATTR_TEXCOORD0 + i.
                       std::string("#define ATTR_TEXCOORD1 7\n#define ATTR_TEXCOORD2 8\n") +
                       "layout(location = ATTR_POSITION) in vec3 position;\n" +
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

// The mesh surfaces' vertex registers: vc0-3 world x view x projection, vc4-7 world, vc8-11 the
// inverse view, then the named lighting constants.
constexpr uint32_t envDirectionRegister = 12;
constexpr uint32_t envColourRegister = 13;
constexpr uint32_t ambientRegister = 14;
constexpr uint32_t firstLightRegister = 16;  // six registers per light slot
constexpr int32_t lightSlots = 4;

Record vertexMatrix(uint32_t firstRegister, uint32_t code) {
    return Record::vertexConst(library().slot("vc" + std::to_string(firstRegister)),
                               firstRegister, std::vector<std::array<float, 4>>(4), code);
}

std::pair<std::string, Record> boundGlobal(const std::string& name, uint32_t reg) {
    return {name, Record::vertexConst(library().slot("vc" + std::to_string(reg)), reg,
                                      {{0, 0, 0, 0}})};
}

// Light slot 0 is named for the pixel shader, slots 1-3 for the vertex shader.
std::vector<std::pair<std::string, Record>> meshGlobals() {
    std::vector<std::pair<std::string, Record>> globals = {
        boundGlobal("lightDirEnv", envDirectionRegister),
        boundGlobal("lightClrEnv", envColourRegister),
        boundGlobal("lightClrVS0", ambientRegister),
    };
    const char* const stems[] = {"lightDir", "lightPos", "lightClr", "lightAtt", "lightSC0",
                                 "lightSC1"};
    for (int32_t slot = 0; slot < lightSlots; ++slot)
        for (uint32_t i = 0; i < 6; ++i)
            globals.push_back(boundGlobal(
                stems[i] + (slot == 0 ? std::string("PS") : "VS" + std::to_string(slot)),
                firstLightRegister + uint32_t(slot) * 6 + i));
    return globals;
}

// How a mesh pass lights its surface, from the pass's "LIGHT" define.
enum class MeshLighting { ambient, environment, direct, additive };

MeshLighting lightingOf(const TechDefines& defines) {
    const auto valueOf = [&defines](const char* key) {
        auto found = defines.find(key);
        return found == defines.end() ? std::string("NO") : found->second;
    };
    const std::string light = valueOf("LIGHT");
    if (valueOf("SHADOW") != "NO" || light == "NO") return MeshLighting::ambient;
    if (light == "ENV") return MeshLighting::environment;
    if (light == "DIRECT") return MeshLighting::direct;
    return MeshLighting::additive;
}

std::string meshVertexShader(MeshLighting lighting) {
    std::string body;
    // A constant sky term keeps the faces turned from every light readable.
    const std::string sky = "vec3(0.3, 0.32, 0.36) + vc[14].rgb";
    switch (lighting) {
        case MeshLighting::ambient: body = "    light = " + sky + ";\n"; break;
        case MeshLighting::environment:
            body = "    light = " + sky + " + vc[13].rgb * max(dot(n, -vc[12].xyz), 0.0);\n";
            break;
        case MeshLighting::direct:
            body = "    light = " + sky + ";\n"
                   "    for (int slot = 0; slot < 4; ++slot) light += lit(16 + slot * 6, p, n);\n";
            break;
        case MeshLighting::additive: body = "    light = lit(16, p, n);\n"; break;
    }
    return std::string("layout(location = ATTR_POSITION) in vec3 position;\n"
                       "layout(location = ATTR_NORMAL) in vec3 normal;\n"
                       "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                       "out vec2 texcoord;\n"
                       "out vec3 light;\n") +
           positionTransform +
           // One light of the named set from its first register: direction, position from the
           // camera, colour, attenuation, the two spot factors.
           "vec3 lit(int r, vec3 p, vec3 n) {\n"
           "    vec3 offset = vc[r + 1].xyz - p;\n"
           "    float d = length(offset);\n"
           "    vec3 l = offset / max(d, 0.0001);\n"
           "    vec3 att = vc[r + 3].xyz;\n"
           "    float a = 1.0 / max(att.x + att.y * d + att.z * d * d, 0.0001);\n"
           "    float spot = clamp((dot(-l, vc[r].xyz) + vc[r + 4].x) * vc[r + 5].x, 0.0, 1.0);\n"
           "    return vc[r + 2].rgb * max(dot(n, l), 0.0) * a * spot;\n"
           "}\n"
           "void main() {\n"
           "    gl_Position = transformed(position);\n"
           "    texcoord = uv;\n"
           "    mat4 world = mat4(vc[4], vc[5], vc[6], vc[7]);\n"
           "    vec3 camera = vec3(vc[8].w, vc[9].w, vc[10].w);\n"
           "    vec3 p = (vec4(position, 1.0) * world).xyz - camera;\n"
           "    vec3 n = normalize((vec4(normal, 0.0) * world).xyz);\n" +
           body + "}\n";
}

// A mesh surface: its base texture, lit as its pass asks: the ambient (also the shadow passes
// for now), the sun, four lights, or one point or spot light added on top. The mesh's vertex
// buffer sets the vertex format.
Formats::TechniqueFileDesc meshTechnique(const TechDefines& defines) {
    const Library& lib = library();
    const MeshLighting lighting = lightingOf(defines);
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    file.globalBindings = meshGlobals();
    file.fixedStates = {
        Record::shader(false, lib.slot("vertexShader"), meshVertexShader(lighting)),
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in vec2 texcoord;\n"
                       "in vec3 light;\n"
                       "out vec4 colour;\n"
                       "void main() { colour = vec4(texture(s0, texcoord).rgb * light, 1.0); }\n"),
        worldViewProjectionConstant(),
        vertexMatrix(4, worldMatrix),
        vertexMatrix(8, inverseView),
        // Meshes are drawn without a reset: what the text drawn last in a frame leaves (no
        // depth, blending, clamped addressing) must not reach them. An additive light pass
        // blends onto the base and leaves depth as it found it.
        renderState("zEnable", 1),
        renderState("zWriteEnable", lighting == MeshLighting::additive ? 0 : 1),
        renderState("alphaBlendEnable", lighting == MeshLighting::additive ? 1 : 0),
    };
    if (lighting == MeshLighting::additive)
        for (const char* blend : {"srcBlend", "destBlend"})
            file.fixedStates.push_back(renderState(blend, P::BlendOne));
    // Texture coordinates run in metres: the textures repeat and are seen much reduced.
    for (const auto& [name, value] :
         {std::pair{"s0.addressU", uint32_t(P::AddressWrap)}, {"s0.addressV", P::AddressWrap},
          {"s0.magFilter", P::FilterLinear}, {"s0.minFilter", P::FilterLinear},
          {"s0.mipFilter", P::FilterLinear}}) {
        Record sampler = lib.state(name);
        sampler.value = value;
        file.fixedStates.push_back(sampler);
    }
    return file;
}

// Particle quads: world positions turned into view space, the corner offset added there so the
// quads face the camera, the two atlas cells blended by the frame fraction, tinted by the first
// colour and lit by the second, blended over the scene without writing depth. The technique gives
// the declaration: at shader model 2 the colours are four floats and the next cell comes along;
// below it the colours are packed words and only the one cell is drawn.
Formats::TechniqueFileDesc particleTechnique(bool floatColours) {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    using Element = P::VertexElement;
    const std::vector<Element> elements =
        floatColours ? std::vector<Element>{
                           Library::positionElement(),
                           Element{0, 12, P::DeclType::Float4, 0, P::DeclUsage::Color, 0},
                           Element{0, 28, P::DeclType::Float4, 0, P::DeclUsage::Color, 1},
                           Element{0, 44, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0},
                           Element{0, 52, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 1},
                           Element{0, 60, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 2},
                       }
                     : std::vector<Element>{
                           Library::positionElement(),
                           Element{0, 12, P::DeclType::Color, 0, P::DeclUsage::Color, 0},
                           Element{0, 16, P::DeclType::Color, 0, P::DeclUsage::Color, 1},
                           Element{0, 20, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0},
                           Element{0, 28, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 2},
                       };
    const std::string nextCell = floatColours
                                     ? "layout(location = ATTR_TEXCOORD1) in vec2 uvNext;\n"
                                     : "const vec2 uvNext = vec2(0.0);\n";
    file.fixedStates = {
        Record::declaration(lib.slot("declaration"), elements, {{floatColours ? 68u : 36u}}),
        Record::shader(false, lib.slot("vertexShader"),
                       // Texture coordinate set i sits at ATTR_TEXCOORD0 + i.
                       std::string("#define ATTR_TEXCOORD1 7\n#define ATTR_TEXCOORD2 8\n") +
                       "layout(location = ATTR_POSITION) in vec3 position;\n" +
                       "layout(location = ATTR_COLOR0) in vec4 colour1;\n"
                       "layout(location = ATTR_COLOR1) in vec4 colour2;\n"
                       "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n" + nextCell +
                       "layout(location = ATTR_TEXCOORD2) in vec2 corner;\n"
                       "out vec4 tint;\n"
                       "out vec4 glow;\n"
                       "out vec2 texcoord;\n"
                       "out vec2 texcoordNext;\n"
                       "void main() {\n"
                       "    vec4 seen = vec4(position, 1.0) * mat4(vc[0], vc[1], vc[2], vc[3]);\n"
                       "    seen.xy += corner;\n"
                       "    gl_Position = seen * mat4(vc[4], vc[5], vc[6], vc[7]);\n"
                       "    tint = colour1;\n"
                       "    glow = colour2;\n"
                       "    texcoord = uv;\n"
                       "    texcoordNext = " +
                           (floatColours ? "uvNext" : "uv") + ";\n"
                       "}\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in vec4 tint;\n"
                       "in vec4 glow;\n"
                       "in vec2 texcoord;\n"
                       "in vec2 texcoordNext;\n"
                       "out vec4 colour;\n"
                       "void main() {\n"
                       "    vec4 t = mix(texture(s0, texcoord), texture(s0, texcoordNext), glow.a);\n"
                       "    colour = vec4(t.rgb * tint.rgb + glow.rgb * t.a, t.a * tint.a);\n"
                       "}\n"),
        // The world is the identity: world x view, then the projection.
        Record::vertexConst(lib.slot("vc0"), 0, std::vector<std::array<float, 4>>(4), 13),
        Record::vertexConst(lib.slot("vc4"), 4, std::vector<std::array<float, 4>>(4), 1),
        renderState("cullMode", P::CullNone),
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
        file.fixedStates.push_back(sampler);
    }
    return file;
}

// The skid marks: world vertices with two packed colours (the opacity in the first's alpha) and
// one texture pair, blended over the road without writing depth.
Formats::TechniqueFileDesc wheelTraceTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tTex0", lib.state("texture0")}, {"tTex1", lib.state("texture1")}};
    using Element = P::VertexElement;
    const std::vector<Element> elements = {
        Library::positionElement(),
        Element{0, 12, P::DeclType::Color, 0, P::DeclUsage::Color, 0},
        Element{0, 16, P::DeclType::Color, 0, P::DeclUsage::Color, 1},
        Element{0, 20, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0},
    };
    file.fixedStates = {
        Record::declaration(lib.slot("declaration"), elements, {{28u}}),
        Record::shader(false, lib.slot("vertexShader"),
                       "layout(location = ATTR_POSITION) in vec3 position;\n"
                       "layout(location = ATTR_COLOR0) in vec4 colourA;\n"
                       "layout(location = ATTR_COLOR1) in vec4 colourB;\n"
                       "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                       "out float opacity;\n"
                       "out vec2 texcoord;\n"
                       "void main() {\n"
                       "    vec4 seen = vec4(position, 1.0) * mat4(vc[0], vc[1], vc[2], vc[3]);\n"
                       "    gl_Position = seen * mat4(vc[4], vc[5], vc[6], vc[7]);\n"
                       "    opacity = colourA.a;\n"
                       "    texcoord = uv;\n"
                       "}\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in float opacity;\n"
                       "in vec2 texcoord;\n"
                       "out vec4 colour;\n"
                       "void main() {\n"
                       "    vec4 t = texture(s0, texcoord);\n"
                       "    colour = vec4(t.rgb, t.a * opacity);\n"
                       "}\n"),
        // The world is the identity: world x view, then the projection.
        Record::vertexConst(lib.slot("vc0"), 0, std::vector<std::array<float, 4>>(4), 13),
        Record::vertexConst(lib.slot("vc4"), 4, std::vector<std::array<float, 4>>(4), 1),
        renderState("cullMode", P::CullNone),
        renderState("zWriteEnable", 0),
        renderState("alphaBlendEnable", 1),
        renderState("srcBlend", P::BlendSrcAlpha),
        renderState("destBlend", P::BlendInvSrcAlpha),
    };
    for (const auto& [name, value] :
         {std::pair{"s0.addressU", uint32_t(P::AddressClamp)}, {"s0.addressV", P::AddressWrap},
          {"s0.magFilter", P::FilterLinear}, {"s0.minFilter", P::FilterLinear}}) {
        Record sampler = lib.state(name);
        sampler.value = value;
        file.fixedStates.push_back(sampler);
    }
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
    pack.addEntry(key, {Formats::techniqueFileBytes(meshTechnique(defines))});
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

void addParticleTechniques(Formats::PackWriter& pack, int32_t capsLevel) {
    for (const char* shadow : {"NO", "CAST", "RECEIVE"})
        pack.addEntry({Base::intValue(resTechnique), Base::stringValue("particle"),
                       Base::stringValue("SHADOW"), Base::stringValue(shadow)},
                      {Formats::techniqueFileBytes(particleTechnique(capsLevel >= 2))});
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

void addWheelTraceTechnique(Formats::PackWriter& pack) {
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("wheelTrace")},
                  {Formats::techniqueFileBytes(wheelTraceTechnique())});
}

}  // namespace Builder

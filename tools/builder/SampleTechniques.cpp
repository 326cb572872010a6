// The sample techniques of shader model 2, and the choice of each level's: techniques name library
// states by name, so their slot numbers always agree with tech.bin.
#include "builder/SampleTechniques.h"

#include "builder/LevelTechniques.h"
#include "builder/SampleScenes.h"
#include "builder/TechniqueLibrary.h"
#include "core/res/Resource.h"
#include "formats/TechniqueWriter.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Builder {

namespace {

namespace P = Platform;
using Record = DeviceStateRecord;

// The automatic matrices world x view x projection, world, and the inverse view.
constexpr uint32_t worldViewProjection = 16;
constexpr uint32_t worldMatrix = 10;
constexpr uint32_t inverseView = 5;

using Library = TechniqueLibrary;

const Library& library() { return TechniqueLibrary::instance(); }

// Sampler states of the library by name ("s0.addressU"), with the values given.
void addSamplerStates(std::vector<Record>& states,
                      std::initializer_list<std::pair<const char*, uint32_t>> values) {
    for (const auto& [name, value] : values) {
        Record sampler = library().state(name);
        sampler.value = value;
        states.push_back(sampler);
    }
}

Record renderState(const std::string& name, uint32_t value) {
    return library().state(name, value);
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
    std::vector<Record> states = {
        renderState("cullMode", P::CullNone),
        renderState("zEnable", 0),
        renderState("zWriteEnable", 0),
        renderState("alphaBlendEnable", 1),
        renderState("srcBlend", P::BlendSrcAlpha),
        renderState("destBlend", P::BlendInvSrcAlpha),
    };
    addSamplerStates(states, {{"s0.addressU", P::AddressClamp},
                              {"s0.addressV", P::AddressClamp},
                              {"s0.magFilter", P::FilterLinear},
                              {"s0.minFilter", P::FilterLinear}});
    return states;
}

// Window pixels to clip space by the render target's size.
const char* const pixelsToClip =
    "vec4 clipOf(vec4 position) {\n"
    "    return vec4(position.x / targetSize.x * 2.0 - 1.0,\n"
    "                1.0 - position.y / targetSize.y * 2.0, 0.0, 1.0);\n"
    "}\n";

// The "font" vertices {x, y, z, rhw, u, v} in pixels of the render target, to clip space.
std::vector<Record> fontVertexStates() {
    const Library& lib = library();
    const P::VertexElement position{0, 0, P::DeclType::Float4, 0, P::DeclUsage::PositionT, 0};
    const P::VertexElement uv{0, 16, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    return {
        Record::declaration(lib.slot("declaration"), {position, uv}, {24}),
        Record::shader(false, lib.slot("vertexShader"),
                       std::string("layout(location = ATTR_POSITION) in vec4 position;\n"
                                   "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                                   "out vec2 texcoord;\n") +
                           pixelsToClip +
                           "void main() { gl_Position = clipOf(position); texcoord = uv; }\n"),
    };
}

// Screen-space text: pre-transformed vertices {x, y, z, rhw, u, v} in pixels of the render
// target, the page on "tBase" with its coverage in alpha. Pixel centres fall on texel centres.
Formats::TechniqueFileDesc fontTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    file.fixedStates = fontVertexStates();
    file.fixedStates.push_back(Record::shader(true, lib.slot("pixelShader"),
                                              "uniform sampler2D s0;\n"
                                              "in vec2 texcoord;\n"
                                              "out vec4 colour;\n"
                                              "void main() { colour = texture(s0, texcoord); }\n"));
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

// GUI texts: the "font" vertices, the glyph page times the four floats "fontColor" the text sets.
Formats::TechniqueFileDesc guiFontTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    Base::Variant white;
    const float opaqueWhite[4] = {1, 1, 1, 1};
    white.setFloat4(opaqueWhite);
    file.namedStates = {{"tBase", lib.state("texture0")},
                        {"fontColor", Record::pixelConst(lib.slot("pc0"), 0, {{1, 1, 1, 1}})}};
    file.parameters = {{"fontColor", white}};
    file.fixedStates = fontVertexStates();
    file.fixedStates.push_back(Record::shader(true, lib.slot("pixelShader"),
                                              "uniform sampler2D s0;\n"
                                              "in vec2 texcoord;\n"
                                              "out vec4 colour;\n"
                                              "void main() { colour = texture(s0, texcoord) * "
                                              "pc[0]; }\n"));
    for (Record& state : screenSpaceStates()) file.fixedStates.push_back(state);
    return file;
}

// The mesh surfaces' vertex registers: vc0-3 world x view x projection, vc4-7 world, vc8-11 the
// inverse view, then the named lighting constants.
constexpr uint32_t envDirectionRegister = 12;
constexpr uint32_t envColourRegister = 13;
constexpr uint32_t ambientRegister = 14;
constexpr uint32_t exposureRegister = 15;
constexpr uint32_t firstLightRegister = 16;  // six registers per light slot
// The exposure until the scene's post effect first publishes "hdrScale".
constexpr float firstExposure = 0.01f;
constexpr int32_t lightSlots = 4;

Record vertexMatrix(uint32_t firstRegister, uint32_t code) {
    return Record::vertexConst(library().slot("vc" + std::to_string(firstRegister)),
                               firstRegister, std::vector<std::array<float, 4>>(4), code);
}

// The register holds the value given until the global is first set.
std::pair<std::string, Record> boundGlobal(const std::string& name, uint32_t reg,
                                           float before = 0) {
    return {name, Record::vertexConst(library().slot("vc" + std::to_string(reg)), reg,
                                      {{before, 0, 0, 0}})};
}

// The six values of the named lights first to first + count - 1 from the register on: index 0
// is named for the pixel shader, the others for the vertex shader.
void bindLights(std::vector<std::pair<std::string, Record>>& globals, int32_t first,
                int32_t count, uint32_t reg) {
    const char* const stems[] = {"lightDir", "lightPos", "lightClr", "lightAtt", "lightSC0",
                                 "lightSC1"};
    for (int32_t index = first; index < first + count; ++index)
        for (const char* stem : stems)
            globals.push_back(boundGlobal(
                stem + (index == 0 ? std::string("PS") : "VS" + std::to_string(index)), reg++));
}

std::vector<std::pair<std::string, Record>> meshGlobals() {
    std::vector<std::pair<std::string, Record>> globals = {
        boundGlobal("lightDirEnv", envDirectionRegister),
        boundGlobal("lightClrEnv", envColourRegister),
        boundGlobal("lightClrVS0", ambientRegister),
        boundGlobal("hdrScale", exposureRegister, firstExposure),
    };
    bindLights(globals, 0, lightSlots, firstLightRegister);
    return globals;
}

// The light of the named set from its first register (direction, position, colour, attenuation,
// the two spot factors) that reaches p, positions in the same space; l the way to the light.
const char* const lightReaching =
    "vec3 reaching(int r, vec3 p, out vec3 l) {\n"
    "    vec3 offset = vc[r + 1].xyz - p;\n"
    "    float d = length(offset);\n"
    "    l = offset / max(d, 0.0001);\n"
    "    vec3 att = vc[r + 3].xyz;\n"
    "    float a = 1.0 / max(att.x + att.y * d + att.z * d * d, 0.0001);\n"
    "    float spot = clamp((dot(-l, vc[r].xyz) + vc[r + 4].x) * vc[r + 5].x, 0.0, 1.0);\n"
    "    return vc[r + 2].rgb * a * spot;\n"
    "}\n";

// Whether a pass of that lighting mirrors the environment of a reflective material: the passes
// that draw the whole surface, not the lights added on top or the shadow casters.
bool mirrorsIn(MeshLighting lighting) {
    return lighting != MeshLighting::additive && lighting != MeshLighting::caster;
}

// The scene manager draws its reflections at a 256th of the exposure, within the range of their
// 16-bit targets; the surface that mirrors them brings them back.
constexpr float reflectionExposure = 256.0f;

// With reflective, the world-space direction mirrored off the surface goes to the pixel stage;
// baked: the mesh's vertex colours hold the sky's light that reaches each vertex.
std::string meshVertexShader(MeshLighting lighting, bool reflective, bool baked) {
    std::string body;
    // The sky's light keeps the faces turned from every light readable.
    const std::string sky = (baked ? std::string("baked.rgb")
                                   : "vec3(" + std::to_string(skyLight[0]) + ", " +
                                         std::to_string(skyLight[1]) + ", " +
                                         std::to_string(skyLight[2]) + ")") +
                            " + vc[14].rgb";
    switch (lighting) {
        case MeshLighting::ambient: body = "    light = " + sky + ";\n"; break;
        case MeshLighting::environment:
            body = "    light = " + sky + " + vc[13].rgb * max(dot(n, -vc[12].xyz), 0.0);\n";
            break;
        case MeshLighting::direct:
            // The scene's ambient light stands in for the sky, as the device's lights have it.
            body = "    light = vc[14].rgb;\n"
                   "    for (int slot = 0; slot < 4; ++slot) light += lit(16 + slot * 6, p, n);\n";
            break;
        case MeshLighting::additive: body = "    light = lit(16, p, n);\n"; break;
        case MeshLighting::caster: body = "    light = vec3(0.0);\n"; break;
        case MeshLighting::receiver:
            // A dynamic element keeps the lights chosen for it, the sun first, as its direct
            // pass has them; a static surface chooses none: the sky and the sun, as its
            // environment pass. Camera-space position through texture transform 0 into the
            // shadow map.
            body = "    vec3 chosen = vec3(0.0);\n"
                   "    for (int slot = 0; slot < 4; ++slot) chosen += vc[18 + slot * 6].rgb;\n"
                   "    if (any(greaterThan(chosen, vec3(0.0)))) {\n"
                   "        light = vc[14].rgb;\n"
                   "        for (int slot = 1; slot < 4; ++slot) light += lit(16 + slot * 6, p, n);\n"
                   "        sun = lit(16, p, n);\n"
                   "    } else {\n"
                   "        light = " + sky + ";\n"
                   "        sun = vc[13].rgb * max(dot(n, -vc[12].xyz), 0.0);\n"
                   "    }\n"
                   "    vec3 seen = (vec4(position, 1.0) * mat4(vc[40], vc[41], vc[42], vc[43])).xyz;\n"
                   "    shadowCoord = vec4(seen, 1.0) * mat4(vc[44], vc[45], vc[46], vc[47]);\n"
                   "    sun *= vc[15].x;\n";
            break;
    }
    // The lights are in the world's units: the exposure brings them to the display's.
    if (lighting != MeshLighting::caster) body += "    light *= vc[15].x;\n";
    std::string outputs =
        lighting == MeshLighting::receiver ? "out vec3 sun;\nout vec4 shadowCoord;\n" : "";
    if (reflective) {
        outputs += "out vec3 reflected;\n";
        body += "    reflected = reflect(p, n);\n";
    }
    const std::string bakedInput =
        baked ? "layout(location = ATTR_COLOR0) in vec4 baked;\n" : "";
    return std::string("layout(location = ATTR_POSITION) in vec3 position;\n"
                       "layout(location = ATTR_NORMAL) in vec3 normal;\n"
                       "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n") +
           bakedInput +
           "out vec2 texcoord;\n"
           "out vec3 light;\n" +
           outputs + positionTransform +
           lightReaching +
           "vec3 lit(int r, vec3 p, vec3 n) {\n"
           "    vec3 l;\n"
           "    vec3 reached = reaching(r, p, l);\n"
           "    return reached * max(dot(n, l), 0.0);\n"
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

// Whether a pass darkens what is drawn instead of drawing the surface: the shadow receiver pass
// of a surface with the sky's light baked in, which stands in the static world and so has been
// drawn whole before each shadow that falls on it. Where shadows overlap, each darkens the
// others' work. A dynamic object's receiver pass is its own draw.
bool darkensDrawn(MeshLighting lighting, bool baked) {
    return lighting == MeshLighting::receiver && baked;
}

// With reflective, the environment cube on stage 2 is added at the share "reflectivity"; with
// blended, the surface covers at the share "opacity". With darkens, the factor by which the
// shadow map darkens the surface as its environment pass drew it: the sun's share of that colour
// taken away as far as the map hides the sun, exactly 1 where nothing does.
std::string meshPixelShader(MeshLighting lighting, bool reflective, bool blended, bool darkens) {
    std::string inputs = "uniform sampler2D s0;\n"
                         "in vec2 texcoord;\n"
                         "in vec3 light;\n"
                         "out vec4 colour;\n";
    if (lighting == MeshLighting::caster) return inputs + "void main() { colour = vec4(0.0, 0.0, 0.0, 1.0); }\n";
    std::string body = "    colour = vec4(texture(s0, texcoord).rgb * light, 1.0);\n";
    if (lighting == MeshLighting::receiver) {
        inputs += "uniform sampler2D s1;\n"
                  "in vec3 sun;\n"
                  "in vec4 shadowCoord;\n";
        body = "    float lit = texture(s1, shadowCoord.xy / shadowCoord.z).r;\n"
               "    vec3 texel = texture(s0, texcoord).rgb;\n" +
               std::string(darkens ? "    colour = vec4(texel * (light + sun), 1.0);\n"
                                   : "    colour = vec4(texel * (light + sun * lit), 1.0);\n");
    }
    if (reflective) {
        inputs += "uniform samplerCube s2;\n"
                  "in vec3 reflected;\n";
        body += "    colour.rgb += texture(s2, reflected).rgb * (pc[0].x * " +
                std::to_string(reflectionExposure) + ");\n";
    }
    if (darkens)
        body += "    colour = vec4(1.0 - (1.0 - lit) * texel * sun / max(colour.rgb, vec3(1e-6)), "
                "1.0);\n";
    else if (blended)
        body += "    colour.a = pc[1].x;\n";
    return inputs + "void main() {\n" + body + "}\n";
}

// A mesh surface: its base texture, lit as its pass asks: the ambient, the sun, four lights, one
// point or spot light added on top, the sun through a shadow map, or black into one; a material
// that mirrors the environment cube ("SP_CUBE") adds it. The sky's light is the vertex colours'
// where the mesh has them ("DYNAMIC" "NO"); such a mesh's shadow receiver pass multiplies what is
// drawn by its shadow. A translucent material ("BLEND" "YES") blends over what is behind it
// without hiding what is drawn after it. The mesh's vertex buffers set the vertex format.
Formats::TechniqueFileDesc meshTechnique(const TechDefines& defines) {
    const Library& lib = library();
    const MeshLighting lighting = lightingOf(defines);
    const auto specular = defines.find("SPECULAR");
    const bool reflective = mirrorsIn(lighting) && specular != defines.end() &&
                            specular->second == "SP_CUBE";
    const bool additive = lighting == MeshLighting::additive;
    const bool baked = hasBakedLight(defines);
    const bool darkens = darkensDrawn(lighting, baked);
    // A shadow map takes the caster's cover whole.
    const bool blended = isTranslucent(defines) && lighting != MeshLighting::caster;
    const bool overDrawn = additive || blended || darkens;
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    file.globalBindings = meshGlobals();
    file.fixedStates = {
        Record::shader(false, lib.slot("vertexShader"),
                       meshVertexShader(lighting, reflective, baked)),
        Record::shader(true, lib.slot("pixelShader"),
                       meshPixelShader(lighting, reflective, blended, darkens)),
        worldViewProjectionConstant(),
        vertexMatrix(4, worldMatrix),
        vertexMatrix(8, inverseView),
        // Meshes are drawn without a reset: what the text drawn last in a frame leaves (no
        // depth, blending, clamped addressing) must not reach them. An additive light pass
        // blends onto the base, a darkening one multiplies it; both leave depth as they found it.
        renderState("zEnable", 1),
        renderState("zWriteEnable", overDrawn ? 0 : 1),
        renderState("alphaBlendEnable", overDrawn ? 1 : 0),
    };
    if (darkens) {
        file.fixedStates.push_back(renderState("srcBlend", P::BlendZero));
        file.fixedStates.push_back(renderState("destBlend", P::BlendSrcColor));
    } else if (additive || blended) {
        file.fixedStates.push_back(renderState("srcBlend", blended ? P::BlendSrcAlpha : P::BlendOne));
        file.fixedStates.push_back(
            renderState("destBlend", additive ? P::BlendOne : P::BlendInvSrcAlpha));
    }
    if (blended)
        file.namedStates.push_back(
            {"opacity", Record::pixelConst(lib.slot("pc1"), 1, {{1, 0, 0, 0}})});
    if (lighting == MeshLighting::receiver) {
        constexpr uint32_t worldView = 13, textureTransform0 = 19;
        file.namedStates.push_back({"tShadow", lib.state("texture1")});
        file.fixedStates.push_back(vertexMatrix(40, worldView));
        file.fixedStates.push_back(vertexMatrix(44, textureTransform0));
        addSamplerStates(file.fixedStates, {{"s1.addressU", P::AddressClamp},
                                            {"s1.addressV", P::AddressClamp},
                                            {"s1.magFilter", P::FilterLinear},
                                            {"s1.minFilter", P::FilterLinear}});
    }
    if (reflective) {
        file.namedStates.push_back({"tEnvMap_rgb", lib.state("texture2")});
        file.namedStates.push_back(
            {"reflectivity", Record::pixelConst(lib.slot("pc0"), 0, {{0, 0, 0, 0}})});
        addSamplerStates(file.fixedStates, {{"s2.addressU", P::AddressClamp},
                                            {"s2.addressV", P::AddressClamp},
                                            {"s2.magFilter", P::FilterLinear},
                                            {"s2.minFilter", P::FilterLinear}});
    }
    // Texture coordinates run in metres: the textures repeat and are seen much reduced.
    addSamplerStates(file.fixedStates, {{"s0.addressU", P::AddressWrap},
                                        {"s0.addressV", P::AddressWrap},
                                        {"s0.magFilter", P::FilterLinear},
                                        {"s0.minFilter", P::FilterLinear},
                                        {"s0.mipFilter", P::FilterLinear}});
    return file;
}

// World-space quads blended over the scene, both faces, hidden behind what is nearer without
// writing depth: vc0-3 world x view (the world is the identity), vc4-7 the projection. Depth
// testing is set, not assumed: the post effects before them leave it off.
std::vector<Record> blendedOverSceneStates() {
    const Library& lib = library();
    return {
        Record::vertexConst(lib.slot("vc0"), 0, std::vector<std::array<float, 4>>(4), 13),
        Record::vertexConst(lib.slot("vc4"), 4, std::vector<std::array<float, 4>>(4), 1),
        renderState("cullMode", P::CullNone),
        renderState("zEnable", 1),
        renderState("zWriteEnable", 0),
        renderState("alphaBlendEnable", 1),
        renderState("srcBlend", P::BlendSrcAlpha),
        renderState("destBlend", P::BlendInvSrcAlpha),
    };
}

// The particles' vertex registers: vc0-3 world x view, vc4-7 the projection, then the named
// values: the ambient, the sun, the exposure and four lights in view space.
constexpr uint32_t particleAmbientRegister = 8;
constexpr uint32_t particleSunRegister = 9;
constexpr uint32_t particleExposureRegister = 10;
constexpr uint32_t particleFirstLightRegister = 12;

std::vector<std::pair<std::string, Record>> particleGlobals() {
    std::vector<std::pair<std::string, Record>> globals = {
        boundGlobal("lightClrVS0", particleAmbientRegister),
        boundGlobal("lightClrEnv", particleSunRegister),
        boundGlobal("hdrScale", particleExposureRegister, firstExposure),
    };
    bindLights(globals, 1, lightSlots, particleFirstLightRegister);
    return globals;
}

// The particles' pixel stage up to the colour: the texel of the two atlas cells blended.
const char* const particleInputs =
    "uniform sampler2D s0;\n"
    "in vec4 tint;\n"
    "in vec4 glow;\n"
    "in vec2 texcoord;\n"
    "in vec2 texcoordNext;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "    vec4 t = mix(texture(s0, texcoord), texture(s0, texcoordNext), glow.a);\n";

// Particle quads: world positions turned into view space, the corner offset added there so the
// quads face the camera, the two atlas cells blended by the frame fraction, the first colour lit
// by the ambient and the lights and the second glowing of itself, both brought to the display by
// the exposure, blended over the scene without writing depth; into a shadow map (caster) black
// as far as they cover, over the map's white. The technique gives the declaration: the colours
// are four floats and the next cell comes along.
Formats::TechniqueFileDesc particleTechnique(bool caster) {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    file.globalBindings = particleGlobals();
    using Element = P::VertexElement;
    const std::vector<Element> elements = {
        Library::positionElement(),
        Element{0, 12, P::DeclType::Float4, 0, P::DeclUsage::Color, 0},
        Element{0, 28, P::DeclType::Float4, 0, P::DeclUsage::Color, 1},
        Element{0, 44, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0},
        Element{0, 52, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 1},
        Element{0, 60, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 2},
    };
    file.fixedStates = {
        Record::declaration(lib.slot("declaration"), elements, {68}),
        Record::shader(false, lib.slot("vertexShader"),
                       // Texture coordinate set i sits at ATTR_TEXCOORD0 + i.
                       std::string("#define ATTR_TEXCOORD1 7\n#define ATTR_TEXCOORD2 8\n") +
                       "layout(location = ATTR_POSITION) in vec3 position;\n" +
                       "layout(location = ATTR_COLOR0) in vec4 colour1;\n"
                       "layout(location = ATTR_COLOR1) in vec4 colour2;\n"
                       "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                       "layout(location = ATTR_TEXCOORD1) in vec2 uvNext;\n"
                       "layout(location = ATTR_TEXCOORD2) in vec2 corner;\n"
                       "out vec4 tint;\n"
                       "out vec4 glow;\n"
                       "out vec2 texcoord;\n"
                       "out vec2 texcoordNext;\n" +
                       lightReaching +
                       "void main() {\n"
                       "    vec4 seen = vec4(position, 1.0) * mat4(vc[0], vc[1], vc[2], vc[3]);\n"
                       "    vec3 direct = vec3(0.0), chosen = vec3(0.0), l;\n"
                       "    for (int slot = 0; slot < 4; ++slot) {\n"
                       "        direct += reaching(12 + slot * 6, seen.xyz, l);\n"
                       "        chosen += vc[14 + slot * 6].rgb;\n"
                       "    }\n"
                       // Static scenes choose no lights: their particles take the sun, as their
                       // surfaces do.
                       "    vec3 light = vc[8].rgb + (any(greaterThan(chosen, vec3(0.0))) ? direct : vc[9].rgb);\n"
                       "    seen.xy += corner;\n"
                       "    gl_Position = seen * mat4(vc[4], vc[5], vc[6], vc[7]);\n"
                       "    tint = vec4(colour1.rgb * light * vc[10].x, colour1.a);\n"
                       "    glow = vec4(colour2.rgb * vc[10].x, colour2.a);\n"
                       "    texcoord = uv;\n"
                       "    texcoordNext = uvNext;\n"
                       "}\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       std::string(particleInputs) +
                           (caster ? "    colour = vec4(0.0, 0.0, 0.0, t.a * tint.a);\n"
                                   : "    colour = vec4(t.rgb * tint.rgb + glow.rgb * t.a, t.a * tint.a);\n") +
                           "}\n"),
    };
    for (Record& state : blendedOverSceneStates()) file.fixedStates.push_back(state);
    addSamplerStates(file.fixedStates, {{"s0.addressU", P::AddressClamp},
                                        {"s0.addressV", P::AddressClamp},
                                        {"s0.magFilter", P::FilterLinear},
                                        {"s0.minFilter", P::FilterLinear}});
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
    };
    for (Record& state : blendedOverSceneStates()) file.fixedStates.push_back(state);
    addSamplerStates(file.fixedStates, {{"s0.addressU", P::AddressClamp},
                                        {"s0.addressV", P::AddressWrap},
                                        {"s0.magFilter", P::FilterLinear},
                                        {"s0.minFilter", P::FilterLinear}});
    return file;
}

Formats::TechniqueFileDesc cullTechnique(uint32_t mode) {
    Formats::TechniqueFileDesc file;
    file.fixedStates = {renderState("cullMode", mode)};
    return file;
}

// The HUD's needles: {x, y, z, u, v} through the device's transforms, which the HUD sets to
// its pixel projection, blended over the frame.
Formats::TechniqueFileDesc hudTechnique() {
    Formats::TechniqueFileDesc file = texturedTechnique();
    for (Record& state : screenSpaceStates()) file.fixedStates.push_back(state);
    return file;
}

// The map picture: the "font" vertices, the texture's alpha times the float "blend".
Formats::TechniqueFileDesc mapTechnique() {
    const Library& lib = library();
    Formats::TechniqueFileDesc file;
    Base::Variant opaque;
    opaque.setFloat(1);
    file.parameters = {{"blend", opaque}};
    file.namedStates = {{"tBase", lib.state("texture0")},
                        {"blend", Record::pixelConst(lib.slot("pc0"), 0, {{1, 1, 1, 1}})}};
    file.fixedStates = fontVertexStates();
    file.fixedStates.push_back(
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in vec2 texcoord;\n"
                       "out vec4 colour;\n"
                       "void main() { colour = texture(s0, texcoord) * vec4(1.0, 1.0, 1.0, pc[0].x); }\n"));
    for (Record& state : screenSpaceStates()) file.fixedStates.push_back(state);
    return file;
}

// A text technique whose colour is yellow unless the text sets another.
Formats::TechniqueFileDesc yellowFont(Formats::TechniqueFileDesc file, int32_t capsLevel) {
    const Library& lib = library();
    Base::Variant yellow;
    const float argb[4] = {1, 1, 0.85f, 0.2f};
    yellow.setFloat4(argb);
    for (auto& [name, state] : file.namedStates) {
        if (name == "fontColor") state = Record::pixelConst(lib.slot("pc0"), 0, {{1, 0.85f, 0.2f, 1}});
        if (name == "ffpFontColor" && capsLevel == 0) state = lib.state("textureFactor", 0xffffd933);
    }
    for (auto& [name, value] : file.parameters)
        if (name == "fontColor") value = yellow;
    return file;
}

}  // namespace

void addFontTechnique(Formats::PackWriter& pack, int32_t capsLevel) {
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("font")},
                  {Formats::techniqueFileBytes(capsLevel == 2 ? fontTechnique()
                                                              : levelFontTechnique(capsLevel))});
}

void addInterfaceTechnique(Formats::PackWriter& pack, int32_t capsLevel) {
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("interface")},
                  {Formats::techniqueFileBytes(capsLevel == 2 ? fontTechnique()
                                                              : levelFontTechnique(capsLevel))});
}

void addGuiTechniques(Formats::PackWriter& pack, int32_t capsLevel) {
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("gui_normal")},
                  {Formats::techniqueFileBytes(capsLevel == 2 ? guiImageTechnique()
                                                              : levelGuiImageTechnique(capsLevel))});
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("guiFont")},
                  {Formats::techniqueFileBytes(capsLevel == 2 ? guiFontTechnique()
                                                              : levelGuiFontTechnique(capsLevel))});
}

Base::VariantList meshTechniqueKey(const std::string& name, const TechDefines& defines) {
    Base::VariantList key = {Base::intValue(resTechnique), Base::stringValue(name)};
    for (const auto& [define, value] : defines) {
        key.push_back(Base::stringValue(define));
        key.push_back(Base::stringValue(value));
    }
    return key;
}

void addMeshTechnique(Formats::PackWriter& pack, const std::string& name,
                      const TechDefines& defines, int32_t capsLevel) {
    pack.addEntry(meshTechniqueKey(name, defines), {Formats::techniqueFileBytes(capsLevel == 2 ? meshTechnique(defines)
                                                              : levelMeshTechnique(defines, capsLevel))});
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
                      {Formats::techniqueFileBytes(
                          capsLevel == 2 ? particleTechnique(std::string_view(shadow) == "CAST")
                                         : levelParticleTechnique(capsLevel))});
}

void writeTechniqueLibrary(const std::string& folder) {
    std::filesystem::create_directories(folder + "/bin/PC");
    Formats::saveTechniqueLibrary(folder + "/bin/PC/tech.bin", library().states());
}

void addStartupTechniques(Formats::PackWriter& pack, int32_t capsLevel) {
    using Base::intValue;
    using Base::stringValue;
    // "testSOLID" is what the collision scene asks for at start-up.
    const std::pair<const char*, Formats::TechniqueFileDesc> techniques[] = {
        {"testSOLID", capsLevel == 2 ? solidTechnique() : levelSolidTechnique(capsLevel)},
        {"testTEXTURED", capsLevel == 2 ? texturedTechnique() : levelTexturedTechnique(capsLevel)},
    };
    for (const auto& [name, file] : techniques)
        pack.addEntry({intValue(resTechnique), stringValue(name)},
                      {Formats::techniqueFileBytes(file)});
    addPostTechniques(pack);
}

void addWheelTraceTechnique(Formats::PackWriter& pack) {
    pack.addEntry({Base::intValue(resTechnique), Base::stringValue("wheelTrace")},
                  {Formats::techniqueFileBytes(wheelTraceTechnique())});
}

void addHudTechniques(Formats::PackWriter& pack, int32_t capsLevel) {
    const bool sm2 = capsLevel == 2;
    const Formats::TechniqueFileDesc font = sm2 ? fontTechnique() : levelFontTechnique(capsLevel);
    const Formats::TechniqueFileDesc text =
        sm2 ? guiFontTechnique() : levelGuiFontTechnique(capsLevel);
    const std::pair<const char*, Formats::TechniqueFileDesc> techniques[] = {
        {"hud", sm2 ? hudTechnique() : levelHudTechnique(capsLevel)},
        {"map", sm2 ? mapTechnique() : levelMapTechnique(capsLevel)},
        {"mapPoint", font},
        {"mapGoal", font},
        {"gameFont", text},
        {"gameFontYellow", yellowFont(text, capsLevel)},
    };
    for (const auto& [name, file] : techniques)
        pack.addEntry({Base::intValue(resTechnique), Base::stringValue(name)},
                      {Formats::techniqueFileBytes(file)});
}

}  // namespace Builder

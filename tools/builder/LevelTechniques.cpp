/*
 * Builds the technique descriptions of hardware levels 0 and 1 as ordered lists of device state
 * records. A Combine says how stage 0 mixes texture, vertex colour and texture factor; levelStages
 * turns it into texture-stage states and, above level 0, into a pixel shader doing the same sum.
 * Each public builder then appends its own depth, blend and sampler records, and the screen-space
 * ones share screenTechnique for this. Named states tie a name such as "tBase" to the record it
 * drives, while fixed states carry their values with them. Mesh passes are first sorted by their
 * defines, through lightingOf and hasBakedLight, to choose the Combine and the blending.
 */
#include "builder/LevelTechniques.h"

#include "builder/TechniqueLibrary.h"
#include "platform/GLFixedFunction.h"

#include <string>

namespace Builder {

namespace {

namespace P = Platform;
namespace Op = P::TextureOp;
namespace Arg = P::TextureArg;
using Record = DeviceStateRecord;

const TechniqueLibrary& library() { return TechniqueLibrary::instance(); }

// Stage 0's colour and alpha, each one operation on two arguments; the stages after it are off.
struct Combine {
    // Both arguments are filled even where the operation reads one: textureOnly names Diffuse
    // second, and SelectArg1 leaves it unread.
    uint32_t colourOp, colourArg1, colourArg2;
    uint32_t alphaOp, alphaArg1, alphaArg2;
};

// Whatever is neither Texture nor Factor reads as the vertex colour, so a further kind of argument
// needs its own case here or level 1 will differ from level 0.
std::string argumentSource(uint32_t argument) {
    switch (argument) {
        case Arg::Texture: return "texture(s0, ffTexCoord[0].xy)";
        case Arg::Factor: return "ffTextureFactor";
        default: return "ffDiffuse";
    }
}

// Modulate of Texture and Factor with part "rgb" gives "(texture(s0, ffTexCoord[0].xy)).rgb *
// (ffTextureFactor).rgb". A sum comes back without brackets round it, which is enough while
// combineSource places it as a whole argument of vec4.
std::string operationSource(uint32_t op, uint32_t arg1, uint32_t arg2, const char* part) {
    const std::string a = "(" + argumentSource(arg1) + ")." + part;
    const std::string b = "(" + argumentSource(arg2) + ")." + part;
    switch (op) {
        case Op::SelectArg1: return a;
        case Op::SelectArg2: return b;
        case Op::Add: return a + " + " + b;
        // Modulate lands here together with every operation not listed above, so a new operation
        // in a Combine must get a case of its own.
        default: return a + " * " + b;
    }
}

// The same combination as a shader-model-1 pixel shader over the generated vertex stage.
std::string combineSource(const Combine& c) {
    return "uniform sampler2D s0;\n"
           "out vec4 colour;\n"
           "void main() {\n"
           "    colour = vec4(" +
           operationSource(c.colourOp, c.colourArg1, c.colourArg2, "rgb") + ", " +
           operationSource(c.alphaOp, c.alphaArg1, c.alphaArg2, "a") +
           ");\n"
           "}\n";
}

// What a technique puts in place of the defaults: its own vertex shader, its own pixel shader at
// level 1, stage 0's coordinate index and transform flags.
struct StageOptions {
    std::string vertexSource;
    // Used above level 0 only. When it is empty, levelStages generates the shader from the Combine
    // instead.
    std::string pixelSource;
    // Zero picks the first coordinate set, and zero flags leave it untransformed; both are written
    // out even then, which undoes what a reflection pass set.
    uint32_t texCoordIndex = 0;
    uint32_t transformFlags = 0;
};

// The vertex and pixel stages of a level: no vertex shader; the stages' states at level 0, a
// pixel shader doing the same at level 1. Every stage state the other techniques change is set
// again, as techniques are applied without a reset.
std::vector<Record> levelStages(const Combine& c, int32_t capsLevel,
                                const StageOptions& options = {}) {
    const TechniqueLibrary& lib = library();
    std::string pixel;
    // At level 0 the source stays empty even if the options bring one, and the shader record is
    // still written, so that a pixel shader from the technique before does not stay bound over the
    // texture stages. The vertex source, in contrast, goes in at both levels.
    if (capsLevel != 0) pixel = options.pixelSource.empty() ? combineSource(c) : options.pixelSource;
    return {
        Record::shader(false, lib.slot("vertexShader"), options.vertexSource),
        Record::shader(true, lib.slot("pixelShader"), pixel),
        lib.state("t0.colorOp", c.colourOp),
        lib.state("t0.colorArg1", c.colourArg1),
        lib.state("t0.colorArg2", c.colourArg2),
        lib.state("t0.alphaOp", c.alphaOp),
        lib.state("t0.alphaArg1", c.alphaArg1),
        lib.state("t0.alphaArg2", c.alphaArg2),
        lib.state("t0.texCoordIndex", options.texCoordIndex),
        lib.state("t0.textureTransformFlags", options.transformFlags),
        lib.state("t1.colorOp", Op::Disable),
        lib.state("t1.alphaOp", Op::Disable),
    };
}

// Carries light that is already in the vertex colour: the device's own lighting result, baked
// light, or the tint of a GUI image or particle.
const Combine textureTimesDiffuse{Op::Modulate, Arg::Texture, Arg::Diffuse,
                                  Op::Modulate, Arg::Texture, Arg::Diffuse};
// For one colour over the whole draw, held in the texture factor: the sky level, the reflectivity
// or the text colour.
const Combine textureTimesFactor{Op::Modulate, Arg::Texture, Arg::Factor,
                                 Op::Modulate, Arg::Texture, Arg::Factor};
const Combine textureOnly{Op::SelectArg1, Arg::Texture, Arg::Diffuse,
                          Op::SelectArg1, Arg::Texture, Arg::Diffuse};

// Both directions share one address mode. The mip filter gets a record only when mipmaps are asked
// for; otherwise the list holds nothing about it.
std::vector<Record> samplerStates(uint32_t address, bool mipmaps) {
    std::vector<Record> states = {
        library().state("s0.addressU", address),
        library().state("s0.addressV", address),
        library().state("s0.magFilter", P::FilterLinear),
        library().state("s0.minFilter", P::FilterLinear),
    };
    if (mipmaps) states.push_back(library().state("s0.mipFilter", P::FilterLinear));
    return states;
}

// Screen-space drawing: pre-transformed pixels blended over what is drawn, without depth or
// culling, filtered linearly and clamped.
std::vector<Record> screenSpaceStates() {
    // The source counts by its alpha and the picture beneath by the rest: at alpha 0.25 a pixel
    // keeps 0.75 of what was there. With depth off, later draws cover earlier ones, so drawing
    // order decides what is on top.
    const TechniqueLibrary& lib = library();
    std::vector<Record> states = {
        lib.state("cullMode", P::CullNone),
        lib.state("zEnable", 0),
        lib.state("zWriteEnable", 0),
        lib.state("alphaBlendEnable", 1),
        lib.state("srcBlend", P::BlendSrcAlpha),
        lib.state("destBlend", P::BlendInvSrcAlpha),
    };
    for (Record& state : samplerStates(P::AddressClamp, false)) states.push_back(state);
    return states;
}

void append(std::vector<Record>& to, const std::vector<Record>& states) {
    to.insert(to.end(), states.begin(), states.end());
}

// Four floats take 16 bytes, so the element after this one starts at offset 16. PositionT tells
// the device that the position is already in pixels and skips its transforms.
const P::VertexElement pretransformed{0, 0, P::DeclType::Float4, 0, P::DeclUsage::PositionT, 0};

// The stride has to match the elements' total size, as it is passed on unchecked. Callers may add
// named states or parameters to the result, since "tBase" is the one name set here.
Formats::TechniqueFileDesc screenTechnique(const std::vector<P::VertexElement>& elements,
                                           uint32_t stride, const Combine& combine,
                                           int32_t capsLevel, const StageOptions& options = {}) {
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", library().state("texture0")}};
    file.fixedStates = {Record::declaration(library().slot("declaration"), elements, {stride})};
    append(file.fixedStates, levelStages(combine, capsLevel, options));
    append(file.fixedStates, screenSpaceStates());
    return file;
}

// The fixed-function level's reflection pass: the reflection texture looked up by the camera-
// space reflection vector, scaled by the reflectivity and added on top.
Formats::TechniqueFileDesc reflectionPass() {
    const TechniqueLibrary& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tEnvMap_rgb", lib.state("texture0")},
                        {"reflectivity", lib.state("textureFactor")}};
    // The reflection vector has x, y and z, and the transform flag takes the number of coordinates
    // to hand on.
    const uint32_t threeCoordinates = 3;
    file.fixedStates = levelStages(textureTimesFactor, 0,
                                   {"", "", P::TexCoordGen::CameraSpaceReflection, threeCoordinates});
    // Source and destination both count in full, so the reflection is summed onto the surface
    // already drawn. Depth is tested to stay on visible surfaces but not written, as this pass
    // adds light and no new surface.
    append(file.fixedStates, {lib.state("zEnable", 1), lib.state("zWriteEnable", 0),
                              lib.state("alphaBlendEnable", 1), lib.state("srcBlend", P::BlendOne),
                              lib.state("destBlend", P::BlendOne)});
    append(file.fixedStates, samplerStates(P::AddressClamp, false));
    return file;
}

// The fallback is what a missing key means, so each caller decides that for itself: "YES" for
// "DYNAMIC", "NO" for the others.
std::string defineValue(const TechDefines& defines, const char* key, const char* otherwise) {
    auto found = defines.find(key);
    return found == defines.end() ? std::string(otherwise) : found->second;
}

}  // namespace

// A pass that does not mention "DYNAMIC" counts as dynamic and so has no baked light.
bool hasBakedLight(const TechDefines& defines) {
    return defineValue(defines, "DYNAMIC", "YES") == "NO";
}

bool isTranslucent(const TechDefines& defines) {
    return defineValue(defines, "BLEND", "NO") == "YES";
}

// The shadow defines are tested before the light: "SHADOW" "CAST" with "LIGHT" "DIRECT" is a
// caster, not a direct pass. With neither key present the result is ambient, and a "LIGHT" value
// not named here falls through to additive, so a misspelt one does too.
MeshLighting lightingOf(const TechDefines& defines) {
    const auto valueOf = [&defines](const char* key) { return defineValue(defines, key, "NO"); };
    const std::string light = valueOf("LIGHT");
    if (valueOf("SHADOW") == "CAST") return MeshLighting::caster;
    if (valueOf("SHADOW") == "RECEIVE") return MeshLighting::receiver;
    if (light == "NO") return MeshLighting::ambient;
    if (light == "ENV") return MeshLighting::environment;
    if (light == "DIRECT") return MeshLighting::direct;
    return MeshLighting::additive;
}

Formats::TechniqueFileDesc levelMeshTechnique(const TechDefines& defines, int32_t capsLevel) {
    auto pass = defines.find("PASS");
    // Tested before the lighting is looked at, so the other defines have no say in a reflection
    // pass. At level 1 a "P1" pass carries on below as an ordinary mesh pass.
    if (capsLevel == 0 && pass != defines.end() && pass->second == "P1") return reflectionPass();
    const TechniqueLibrary& lib = library();
    const MeshLighting lighting = lightingOf(defines);
    // Without the device's lights (static surfaces) the vertex colours, unlit, or the sky level
    // stand in.
    const bool lit = lighting == MeshLighting::direct || lighting == MeshLighting::additive;
    // Additive passes sum one more light onto a surface an earlier pass has drawn, hence blending
    // on and depth writes off. A direct pass is lit too but writes depth and replaces the pixel,
    // as the unlit kinds do.
    const bool additive = lighting == MeshLighting::additive;
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    // With "LIGHT" "NO" and no "DYNAMIC", the texture is multiplied by the factor 0xffe6e6e6,
    // about 0.9 in each colour channel (230 of 255). Adding "DYNAMIC" "NO" switches the same pass
    // to its vertex colours.
    file.fixedStates = levelStages(
        lit || hasBakedLight(defines) ? textureTimesDiffuse : textureTimesFactor, capsLevel);
    append(file.fixedStates,
           {lib.state("textureFactor", skyLevel), lib.state("zEnable", 1),
            lib.state("zWriteEnable", additive ? 0 : 1),
            lib.state("alphaBlendEnable", additive ? 1 : 0)});
    // The factors are read only while blending is on, so the opaque passes need not set them.
    if (additive)
        append(file.fixedStates,
               {lib.state("srcBlend", P::BlendOne), lib.state("destBlend", P::BlendOne)});
    append(file.fixedStates, samplerStates(P::AddressWrap, true));
    return file;
}

Formats::TechniqueFileDesc levelEmissiveTechnique(int32_t capsLevel) {
    const TechniqueLibrary& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    // Selecting the texture alone leaves out both the vertex colour and the factor, so neither the
    // lights nor the sky level can dim it.
    file.fixedStates = levelStages(textureOnly, capsLevel);
    append(file.fixedStates, {lib.state("zEnable", 1), lib.state("zWriteEnable", 1),
                              lib.state("alphaBlendEnable", 0)});
    append(file.fixedStates, samplerStates(P::AddressWrap, true));
    return file;
}

Formats::TechniqueFileDesc levelFontTechnique(int32_t capsLevel) {
    const P::VertexElement uv{0, 16, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    // 16 bytes of position and 8 of texture coordinates make the stride of 24.
    return screenTechnique({pretransformed, uv}, 24, textureOnly, capsLevel);
}

Formats::TechniqueFileDesc levelGuiImageTechnique(int32_t capsLevel) {
    // The colour is packed into 4 bytes, which puts the coordinates at 20 and the stride at 28.
    const P::VertexElement colour{0, 16, P::DeclType::Color, 0, P::DeclUsage::Color, 0};
    const P::VertexElement uv{0, 20, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    return screenTechnique({pretransformed, colour, uv}, 28, textureTimesDiffuse, capsLevel);
}

// The glyph page times the text's colour: the packed word "ffpFontColor" in the texture factor
// at level 0, the four floats "fontColor" in the pixel shader's first register at level 1.
Formats::TechniqueFileDesc levelGuiFontTechnique(int32_t capsLevel) {
    const TechniqueLibrary& lib = library();
    const P::VertexElement uv{0, 16, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    StageOptions options;
    // Takes the place of the generated texture-times-factor shader, because at level 1 the colour
    // comes from register 0 and not from the texture factor. levelStages drops it at level 0,
    // where the stages do the tinting.
    options.pixelSource = "uniform sampler2D s0;\n"
                          "out vec4 colour;\n"
                          "void main() { colour = texture(s0, ffTexCoord[0].xy) * pc[0]; }\n";
    Formats::TechniqueFileDesc file =
        screenTechnique({pretransformed, uv}, 24, textureTimesFactor, capsLevel, options);
    if (capsLevel == 0) {
        file.namedStates.push_back({"ffpFontColor", lib.state("textureFactor")});
        return file;
    }
    // White multiplies by one, so the glyph page shows in its own colours until a text colour is
    // set. The parameter's default and the register's are kept equal.
    Base::Variant white;
    const float opaqueWhite[4] = {1, 1, 1, 1};
    white.setFloat4(opaqueWhite);
    file.parameters = {{"fontColor", white}};
    file.namedStates.push_back(
        {"fontColor", Record::pixelConst(lib.slot("pc0"), 0, {{1, 1, 1, 1}})});
    return file;
}

// Particles keep a vertex shader: their corners are offsets in view space, which the device's
// vertex processing cannot add. It hands the colours and cell to the generated or GLSL pixel
// stage; the fixed-function stages drop the glow.
Formats::TechniqueFileDesc levelParticleTechnique(int32_t capsLevel) {
    const TechniqueLibrary& lib = library();
    using Element = P::VertexElement;
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    // The offsets run without gaps: 12 bytes of position, two packed colours of 4, then two pairs
    // of 8, ending at the stride of 36. The corner goes in coordinate set 2, which the shader
    // reads as ATTR_TEXCOORD2.
    const std::vector<Element> elements = {
        TechniqueLibrary::positionElement(),
        Element{0, 12, P::DeclType::Color, 0, P::DeclUsage::Color, 0},
        Element{0, 16, P::DeclType::Color, 0, P::DeclUsage::Color, 1},
        Element{0, 20, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0},
        Element{0, 28, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 2},
    };
    file.fixedStates = {Record::declaration(lib.slot("declaration"), elements, {36})};
    StageOptions options;
    // The vector stands left of the matrix, so each register is one output component's row of
    // factors. The corner must be added between the two products: after the first, the axes are
    // the camera's and the quad faces the viewer whatever way the camera turns; after the second
    // it would be an offset in clip space.
    options.vertexSource =
        "#define ATTR_TEXCOORD2 8\n"
        "layout(location = ATTR_POSITION) in vec3 position;\n"
        "layout(location = ATTR_COLOR0) in vec4 colour1;\n"
        "layout(location = ATTR_COLOR1) in vec4 colour2;\n"
        "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
        "layout(location = ATTR_TEXCOORD2) in vec2 corner;\n"
        "void main() {\n"
        "    vec4 seen = vec4(position, 1.0) * mat4(vc[0], vc[1], vc[2], vc[3]);\n"
        "    seen.xy += corner;\n"
        "    gl_Position = seen * mat4(vc[4], vc[5], vc[6], vc[7]);\n"
        "    ffDiffuse = colour1;\n"
        "    ffSpecular = colour2;\n"
        "    ffTexCoord[0] = vec4(uv, 0.0, 1.0);\n"
        "}\n";
    // The second colour is added by the texture's alpha, without the first colour's: texture 0.5,
    // first colour 0.8, glow 0.2 and alpha 1 give 0.5 * 0.8 + 0.2 = 0.6. Where the texture's alpha
    // is 0 there is no glow either.
    options.pixelSource =
        "uniform sampler2D s0;\n"
        "out vec4 colour;\n"
        "void main() {\n"
        "    vec4 t = texture(s0, ffTexCoord[0].xy);\n"
        "    colour = vec4(t.rgb * ffDiffuse.rgb + ffSpecular.rgb * t.a, t.a * ffDiffuse.a);\n"
        "}\n";
    append(file.fixedStates, levelStages(textureTimesDiffuse, capsLevel, options));
    // Registers 0 to 3 and 4 to 7 are the two matrices the vertex source multiplies by, so the
    // numbers here and there must change together. Depth is tested but not written: solid things
    // hide particles, while particles do not cut holes in each other.
    append(file.fixedStates,
           {Record::vertexConst(lib.slot("vc0"), 0, std::vector<std::array<float, 4>>(4), 13),
            Record::vertexConst(lib.slot("vc4"), 4, std::vector<std::array<float, 4>>(4), 1),
            lib.state("cullMode", P::CullNone), lib.state("zEnable", 1),
            lib.state("zWriteEnable", 0),
            lib.state("alphaBlendEnable", 1), lib.state("srcBlend", P::BlendSrcAlpha),
            lib.state("destBlend", P::BlendInvSrcAlpha)});
    append(file.fixedStates, samplerStates(P::AddressClamp, false));
    return file;
}

// The collision scene's solid colour: the vertices' own colour (white without one).
Formats::TechniqueFileDesc levelSolidTechnique(int32_t capsLevel) {
    Formats::TechniqueFileDesc file;
    // No texture is sampled, which is why this technique has no "tBase". The generated shader
    // still declares its sampler but does not read it.
    const Combine diffuse{Op::SelectArg1, Arg::Diffuse, Arg::Diffuse,
                          Op::SelectArg1, Arg::Diffuse, Arg::Diffuse};
    file.fixedStates = {Record::declarationEntry(library().slot("declaration"), 0)};
    append(file.fixedStates, levelStages(diffuse, capsLevel));
    file.fixedStates.push_back(library().state("cullMode", P::CullNone));
    return file;
}

Formats::TechniqueFileDesc levelTexturedTechnique(int32_t capsLevel) {
    const TechniqueLibrary& lib = library();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tBase", lib.state("texture0")}};
    // Three floats of position come first, so the coordinates start at 12 and the stride is 20.
    const P::VertexElement uv{0, 12, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    file.fixedStates = {Record::declaration(lib.slot("declaration"),
                                            {TechniqueLibrary::positionElement(), uv}, {20})};
    append(file.fixedStates, levelStages(textureOnly, capsLevel));
    append(file.fixedStates, {lib.state("cullMode", P::CullNone),
                              lib.state("s0.addressU", P::AddressClamp),
                              lib.state("s0.addressV", P::AddressClamp)});
    return file;
}

Formats::TechniqueFileDesc levelHudTechnique(int32_t capsLevel) {
    const P::VertexElement uv{0, 12, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    // The three-float position goes through the device's transforms, unlike the pre-transformed
    // one of the other screen techniques, but it shares their blending and lack of depth.
    return screenTechnique({TechniqueLibrary::positionElement(), uv}, 20, textureOnly, capsLevel);
}

// The fixed-function level has no register for the float "blend": its map is opaque.
Formats::TechniqueFileDesc levelMapTechnique(int32_t capsLevel) {
    const P::VertexElement uv{0, 16, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    StageOptions options;
    // Only the alpha is scaled: a "blend" of 0.5 halves the texture's alpha and leaves its colours
    // as they are.
    options.pixelSource = "uniform sampler2D s0;\n"
                          "out vec4 colour;\n"
                          "void main() {\n"
                          "    colour = texture(s0, ffTexCoord[0].xy) * vec4(1.0, 1.0, 1.0, pc[0].x);\n"
                          "}\n";
    Formats::TechniqueFileDesc file =
        screenTechnique({pretransformed, uv}, 24, textureOnly, capsLevel, options);
    // Returning here keeps "blend" out of the level 0 technique altogether, both as a parameter
    // and as a named state.
    if (capsLevel == 0) return file;
    Base::Variant opaque;
    opaque.setFloat(1);
    file.parameters = {{"blend", opaque}};
    // The shader reads only x of this register; one there matches the parameter's default and
    // shows the map at its texture's own alpha.
    file.namedStates.push_back(
        {"blend", Record::pixelConst(library().slot("pc0"), 0, {{1, 1, 1, 1}})});
    return file;
}

}  // namespace Builder

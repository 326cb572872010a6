/*
 * Turns texture-stage, shading and fog states into the body of a GLSL fragment shader. It works in
 * two steps: the state is first reduced to a key holding just what alters the code, then the
 * source is built from that key alone, so equal keys give equal text and a compiled shader can be
 * reused. The generated main starts from the vertex colour, runs one block per active stage, then
 * adds specular and blends in fog. Colours and factors are read from uniforms by name, so changing
 * them needs no new shader.
 */
#include "platform/GLFixedFunction.h"

namespace Platform {

namespace {

std::string number(uint32_t value) {
    return std::to_string(value);
}

// Builds the GLSL expression for one stage argument: the low four bits pick the source, and the
// two flag bits wrap it. Texture with both flags, 0x32, becomes "(vec4(1.0) - vec4(tex.a))". A
// selector without a case reads "current".
std::string argument(uint8_t arg, uint32_t stage) {
    std::string value;
    switch (arg & TextureArg::SelectMask) {
        case TextureArg::Diffuse: value = "diffuse"; break;
        case TextureArg::Texture: value = "tex"; break;
        case TextureArg::Factor: value = "ffTextureFactor"; break;
        case TextureArg::Specular: value = "specular"; break;
        case TextureArg::Temp: value = "temp"; break;
        case TextureArg::Constant: value = "ffStageConstant[" + number(stage) + "]"; break;
        default: value = "current"; break;
    }
    if (arg & TextureArg::AlphaReplicate) value = "vec4(" + value + ".a)";
    if (arg & TextureArg::Complement) value = "(vec4(1.0) - " + value + ")";
    return value;
}

// One operation on the arguments x0, x1, x2, as four components.
std::string operation(uint8_t op) {
    using namespace TextureOp;
    switch (op) {
        case SelectArg2: return "x2";
        case Modulate: return "x1 * x2";
        case Modulate2x: return "x1 * x2 * 2.0";
        case Modulate4x: return "x1 * x2 * 4.0";
        case Add: return "x1 + x2";
        case AddSigned: return "x1 + x2 - 0.5";
        case AddSigned2x: return "(x1 + x2 - 0.5) * 2.0";
        case Subtract: return "x1 - x2";
        case AddSmooth: return "x1 + x2 - x1 * x2";
        case BlendDiffuseAlpha: return "mix(x2, x1, diffuse.a)";
        case BlendTextureAlpha: return "mix(x2, x1, tex.a)";
        case BlendFactorAlpha: return "mix(x2, x1, ffTextureFactor.a)";
        case BlendTextureAlphaPM: return "x1 + x2 * (1.0 - tex.a)";
        case BlendCurrentAlpha: return "mix(x2, x1, current.a)";
        case ModulateAlphaAddColor: return "x1 + x1.a * x2";
        case ModulateColorAddAlpha: return "x1 * x2 + x1.a";
        case ModulateInvAlphaAddColor: return "x1 + (1.0 - x1.a) * x2";
        case ModulateInvColorAddAlpha: return "(vec4(1.0) - x1) * x2 + x1.a";
        // Moves both arguments from 0..1 to be centred on zero; the factor 4 is the 2 x 2 that
        // would scale each to -1..1. With (0.5, 0.5, 1) on both sides the result is 0.25 * 4 = 1.
        case DotProduct3: return "vec4(dot(x1.rgb - 0.5, x2.rgb - 0.5) * 4.0)";
        case MultiplyAdd: return "x0 + x1 * x2";
        // Here x0 is the weight of x1: at 1 the result is x1, at 0 it is x2.
        case Lerp: return "mix(x2, x1, x0)";
        // Bump mapping needs what the stage after it samples; it passes its first argument.
        default: return "x1";
    }
}

std::string operationCode(uint8_t op, const std::array<uint8_t, 3>& args, uint32_t stage) {
    // The operation's text lands inside the clamp call, so its expressions need no outer
    // parentheses. Clamping here keeps what one stage hands to the next within 0..1, even after
    // Modulate4x or Add.
    return "        x0 = " + argument(args[0], stage) + "; x1 = " + argument(args[1], stage) +
           "; x2 = " + argument(args[2], stage) + ";\n        result = clamp(" + operation(op) +
           ", 0.0, 1.0);\n";
}

std::string samplerType(uint8_t kind) {
    if (kind == uint8_t(TextureKind::Cube)) return "samplerCube";
    if (kind == uint8_t(TextureKind::Volume)) return "sampler3D";
    return "sampler2D";
}

std::string sampleCode(const FixedPixelKey::Stage& stage, uint32_t index, bool sprite) {
    // Stages share one "tex" variable, so it is set even without a texture; otherwise it would be
    // undefined or still hold the sample of an earlier stage.
    if (!stage.textureKind) return "        tex = vec4(1.0);\n";
    // A point sprite spans its texture whatever the vertex coordinates.
    std::string coord =
        sprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : "ffTexCoord[" + number(index) + "]";
    bool flat = stage.textureKind == uint8_t(TextureKind::Flat);
    std::string used = coord + (flat ? ".xy" : ".xyz");
    // The divisor is the last component in use: a count of 3 on a flat texture in stage 0 gives
    // "(ffTexCoord[0].xy / ffTexCoord[0].z)". The key admits only counts 2 to 4, which keeps the
    // index within the table.
    if (stage.projected) {
        static const char* components[] = {"x", "y", "z", "w"};
        used = "(" + used + " / " + coord + "." + components[stage.projected - 1] + ")";
    }
    // The sampler's name must match the uniform that fixedPixelShader declares. Both depend on
    // textureKind being non-zero, so no undeclared sampler is named.
    return "        tex = texture(s" + number(index) + ", " + used + ");\n";
}

bool readsTexture(uint8_t op, const std::array<uint8_t, 3>& args) {
    using namespace TextureOp;
    // These two operations use the texture's alpha in their own formula, whatever their arguments
    // select.
    if (op == BlendTextureAlpha || op == BlendTextureAlphaPM) return true;
    // Argument 0 matters only to the operations whose formula contains x0. For the others a
    // texture selected there is ignored.
    bool three = op == MultiplyAdd || op == Lerp;
    for (size_t i = three ? 0 : 1; i < 3; ++i)
        if ((args[i] & TextureArg::SelectMask) == TextureArg::Texture) return true;
    return false;
}

// A stage reading a texture it does not have passes its input on, so an untextured draw keeps
// the vertex colour under the default stage states.
std::string stageCode(const FixedPixelKey::Stage& stage, uint32_t index, bool sprite) {
    bool missing = !stage.textureKind;
    bool keepColour = missing && readsTexture(stage.colourOp, stage.colourArgs);
    bool keepAlpha = missing && readsTexture(stage.alphaOp, stage.alphaArgs);
    // The braces give each stage its own scope, so the same local names can be declared again in
    // the next one.
    std::string code =
        "    {\n" + sampleCode(stage, index, sprite) + "        vec4 x0, x1, x2, result;\n";
    code += keepColour ? "        result = current;\n"
                       : operationCode(stage.colourOp, stage.colourArgs, index);
    // The colour is saved before the alpha operation reuses x0, x1, x2 and result. Writing to
    // "value" also leaves "current" untouched, so the alpha arguments still see the previous
    // stage's output.
    code += "        vec4 value = vec4(result.rgb, 0.0);\n";
    // The dot product fills all four components, so it supplies alpha too and the stage's alpha
    // operation is not emitted.
    if (stage.colourOp == TextureOp::DotProduct3 && !keepColour)
        code += "        value.a = result.a;\n";
    else if (stage.alphaOp == TextureOp::Disable || keepAlpha)
        code += "        value.a = current.a;\n";
    else
        code += operationCode(stage.alphaOp, stage.alphaArgs, index) +
                "        value.a = result.a;\n";
    // A stage that writes to "temp" leaves "current" as it was, so the next stage still receives
    // the earlier result and can read both.
    code += stage.result == TextureArg::Temp ? "        temp = value;\n"
                                             : "        current = value;\n";
    return code + "    }\n";
}

// The factor is the share of the fragment's own colour that remains: 1 means no fog. In the linear
// case a start of 10, an end of 50 and a depth of 20 give (50 - 20) / 40 = 0.75. Values outside
// 0..1 are clamped where the factor is used.
std::string fogCode(uint8_t fog) {
    switch (fog) {
        case 0: return "";
        case 1: return "    float fog = ffFogFactor;\n";
        case 1 + FogExp: return "    float fog = exp(-ffFog.z * abs(ffEyeDepth));\n";
        case 1 + FogExp2: return "    float fog = exp(-pow(ffFog.z * abs(ffEyeDepth), 2.0));\n";
        default:
            return "    float fog = (ffFog.y - abs(ffEyeDepth)) / (ffFog.y - ffFog.x);\n";
    }
}

}  // namespace

FixedPixelKey fixedPixelKey(const FixedFunctionState& state, const StageTextureKinds& kinds,
                            bool points) {
    using namespace FixedState;
    FixedPixelKey key;
    key.stageCount = uint8_t(activeStageCount(state));
    // Stages past the active count keep their zero defaults, so leftover settings there do not
    // make otherwise equal keys differ.
    for (uint32_t index = 0; index < key.stageCount; ++index) {
        const auto& values = state.stages[index];
        FixedPixelKey::Stage& stage = key.stages[index];
        stage.colourOp = uint8_t(values[StageState::ColorOp]);
        stage.alphaOp = uint8_t(values[StageState::AlphaOp]);
        stage.colourArgs = {uint8_t(values[StageState::ColorArg0]),
                            uint8_t(values[StageState::ColorArg1]),
                            uint8_t(values[StageState::ColorArg2])};
        stage.alphaArgs = {uint8_t(values[StageState::AlphaArg0]),
                           uint8_t(values[StageState::AlphaArg1]),
                           uint8_t(values[StageState::AlphaArg2])};
        stage.result = uint8_t(values[StageState::ResultArg]);
        stage.textureKind = kinds[index];
        uint32_t flags = values[StageState::TextureTransformFlags];
        uint32_t count = flags & 0xff;
        // The low byte is the component count and bit 256 asks for projection: 0x103 gives 3. A
        // count of 0 or 1 leaves the coordinate undivided.
        if ((flags & textureTransformProjected) && count >= 2 && count <= 4)
            stage.projected = uint8_t(count);
    }
    key.flat = state.renderState(FixedState::ShadeMode) == ShadeFlat;
    key.spriteCoordinates = points && state.renderState(RenderState::PointSpriteEnable) != 0;
    key.specular = state.renderState(SpecularEnable) != 0;
    if (state.renderState(FogEnable)) {
        uint32_t table = state.renderState(FogTableMode);
        // A valid table mode takes precedence over the vertex's factor. FogLinear, 3, is stored as
        // 4, while FogNone or a value out of range gives 1; the shift by one leaves 0 free to mean
        // that fog is off.
        key.fog = table >= FogExp && table <= FogLinear ? uint8_t(1 + table) : 1;
    }
    return key;
}

std::string fixedPixelShader(const FixedPixelKey& key) {
    std::string code;
    for (uint32_t index = 0; index < key.stageCount; ++index)
        if (key.stages[index].textureKind)
            code += "uniform " + samplerType(key.stages[index].textureKind) + " s" +
                    number(index) + ";\n";
    code += "out vec4 colour;\n"
            "void main() {\n";
    code += key.flat ? "    vec4 diffuse = ffFlatDiffuse, specular = ffFlatSpecular;\n"
                     : "    vec4 diffuse = ffDiffuse, specular = ffSpecular;\n";
    // Since "current" begins as the diffuse colour, a draw with no active stage outputs the vertex
    // colour.
    code += "    vec4 current = diffuse, temp = vec4(0.0), tex;\n";
    for (uint32_t index = 0; index < key.stageCount; ++index)
        code += stageCode(key.stages[index], index, key.spriteCoordinates);
    // Specular is added after the stages, so textures do not modulate it, and before fog, so that
    // fog covers the highlight as well. Both steps change only rgb; alpha stays as the stages left
    // it.
    if (key.specular) code += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.fog)
        code += fogCode(key.fog) +
                "    current.rgb = mix(ffFogColour.rgb, current.rgb, clamp(fog, 0.0, 1.0));\n";
    return code + "    colour = current;\n}\n";
}

}  // namespace Platform

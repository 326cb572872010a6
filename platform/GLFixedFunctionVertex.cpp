/*
 * Turns fixed-function vertex settings into GLSL source in two steps. fixedVertexKey reduces the
 * render state and vertex elements to a key, and fixedVertexShader writes the text from that key
 * alone, so equal keys give equal text. Matrices, light values and fog ranges are read through
 * ff-prefixed names that the text uses but does not declare. The generated main sets position p
 * and normal n first, then the colours, then fog, point size and texture coordinates, because the
 * later pieces use the earlier locals.
 */
#include "platform/GLFixedFunction.h"
#include "platform/GLResources.h"

#include <algorithm>

namespace Platform {

namespace {

uint8_t componentsOf(uint8_t type) {
    switch (type) {
        case DeclType::Float1: return 1;
        case DeclType::Float2:
        case DeclType::Short2:
        case DeclType::Short2N:
        case DeclType::UShort2N:
        case DeclType::Float16x2: return 2;
        case DeclType::Float3:
        case DeclType::UDec3:
        case DeclType::Dec3N: return 3;
        default: return 4;
    }
}

// Where a material colour comes from: a vertex colour only when the vertex has it.
uint8_t sourceOf(const FixedFunctionState& state, uint32_t type, bool diffuse, bool specular) {
    // The source setting alone is not enough: asking for the second colour on a vertex without one
    // gives the material, so materialColour does not name an input the shader has not declared.
    uint32_t source = state.renderState(type);
    if (!state.renderState(FixedState::ColorVertex)) return SourceMaterial;
    if ((source == SourceColour1 && diffuse) || (source == SourceColour2 && specular))
        return uint8_t(source);
    return SourceMaterial;
}

std::string number(uint32_t value) {
    return std::to_string(value);
}

std::string materialColour(uint8_t source, const char* material) {
    if (source == SourceColour1) return "ffInDiffuse";
    if (source == SourceColour2) return "ffInSpecular";
    return material;
}

// Adds light i's share to the sums; eye-space position p, normal n, viewer direction v.
std::string lightCode(uint32_t i, LightType type, bool specular) {
    std::string l = "ffLight" + std::string("Position[") + number(i) + "]";
    // The braces give each light its own l, nl and attenuation, so the blocks of several lights
    // can follow one another in main.
    std::string code = "    {\n";
    if (type == LightType::Directional) {
        // The stored direction points away from the light, so it is negated to lead from the
        // vertex to the light. There is no distance, hence no falloff.
        code += "        vec3 l = -normalize(mat3(ffView) * ffLightDirection[" + number(i) +
                "].xyz);\n"
                "        float attenuation = 1.0;\n";
    } else {
        // The position goes through the view matrix because p is in eye space. Beyond the range in
        // ffLightPosition.w the light adds nothing. Within it, factors (1, 0, 0.25) at distance 2
        // give 1 / (1 + 0 + 1) = 0.5. The 1e-6 floors prevent a division by zero when the light
        // sits on the vertex or the factors are all zero.
        code += "        vec3 toLight = (ffView * vec4(" + l + ".xyz, 1.0)).xyz - p;\n"
                "        float d = length(toLight);\n"
                "        vec3 l = toLight / max(d, 1e-6);\n"
                "        float attenuation = d <= " + l + ".w ? 1.0 / max(dot(ffLightAttenuation[" +
                number(i) + "].xyz, vec3(1.0, d, d * d)), 1e-6) : 0.0;\n";
        if (type == LightType::Spot)
            code += "        attenuation *= ffSpot(dot(-l, normalize(mat3(ffView) * "
                    "ffLightDirection[" + number(i) + "].xyz)), ffLightSpot[" + number(i) +
                    "], ffLightDirection[" + number(i) + "].w);\n";
    }
    code += "        float nl = dot(n, l);\n"
            "        ambientSum += attenuation * ffLightAmbient[" + number(i) + "].rgb;\n"
            "        diffuseSum += attenuation * max(nl, 0.0) * ffLightDiffuse[" + number(i) +
            "].rgb;\n";
    // Highlights use the half vector between light and viewer and are left out where the surface
    // faces away. The floor under the dot product matters because GLSL leaves pow(0, 0) undefined.
    if (specular)
        code += "        if (nl > 0.0) specularSum += attenuation * pow(max(dot(n, "
                "normalize(l + v)), 1e-6), ffFog.w) * ffLightSpecular[" + number(i) + "].rgb;\n";
    return code + "    }\n";
}

// A coordinate set as four components: the one after the last given is 1, the rest 0.
std::string paddedCoordinate(uint32_t set, uint8_t size) {
    // OpenGL fills a short vec4 input with 0, 0, 1 in y, z and w, so the 1 is placed by hand. A
    // two-component (0.5, 0.25) becomes (0.5, 0.25, 1, 0), which lets the third column of a
    // texture matrix act as an offset. Size 0 means the vertex lacks the set, so no input is
    // named.
    std::string in = "ffInTexCoord" + number(set);
    switch (size) {
        case 0: return "vec4(0.0, 0.0, 1.0, 0.0)";
        case 1: return "vec4(" + in + ".x, 1.0, 0.0, 0.0)";
        case 2: return "vec4(" + in + ".xy, 1.0, 0.0)";
        case 3: return "vec4(" + in + ".xyz, 1.0)";
        default: return in;
    }
}

std::string coordinateCode(const FixedVertexKey& key, uint32_t stage) {
    // The low half of the index picks a coordinate set, capped at 7 to stay inside the eight sizes
    // in the key. The high half may pick a generator instead, which uses n or p from main and
    // ignores the set.
    uint32_t index = key.texCoordIndex[stage];
    uint32_t set = std::min(index & 0xffffu, 7u);
    std::string value;
    switch (index & 0xffff0000u) {
        case TexCoordGen::CameraSpaceNormal: value = "vec4(n, 1.0)"; break;
        case TexCoordGen::CameraSpacePosition: value = "vec4(p, 1.0)"; break;
        case TexCoordGen::CameraSpaceReflection:
            value = "vec4(reflect(normalize(p), n), 1.0)";
            break;
        default: value = paddedCoordinate(set, key.texCoordSizes[set]); break;
    }
    std::string target = "    ffTexCoord[" + number(stage) + "] = ";
    if (key.transformFlags[stage] & 0xff)
        return target + "ffTextureMatrix[" + number(stage) + "] * " + value + ";\n";
    return target + value + ";\n";
}

std::string fogCode(const FixedVertexKey& key) {
    // Without a fog mode the factor is the vertex's own, else the specular alpha.
    if (!key.vertexFog)
        return key.hasFog ? "    ffFogFactor = ffInFog;\n" : "    ffFogFactor = specular.a;\n";
    // Linear fog falls from 1 at ffFog.x to 0 at ffFog.y: with 10 and 50, a distance of 20 gives
    // (50 - 20) / (50 - 10) = 0.75. The exponential modes use the density in ffFog.z instead.
    std::string distance = key.rangeFog ? "length(p)" : "abs(p.z)";
    std::string code = "    float fogDistance = " + distance + ";\n";
    switch (key.vertexFog) {
        case FogExp: return code + "    ffFogFactor = clamp(exp(-ffFog.z * fogDistance), 0.0, 1.0);\n";
        case FogExp2:
            return code +
                   "    ffFogFactor = clamp(exp(-pow(ffFog.z * fogDistance, 2.0)), 0.0, 1.0);\n";
        default:
            return code + "    ffFogFactor = clamp((ffFog.y - fogDistance) / (ffFog.y - ffFog.x), "
                          "0.0, 1.0);\n";
    }
}

}  // namespace

FixedVertexKey fixedVertexKey(const FixedFunctionState& state,
                              const std::vector<VertexElement>& elements, int32_t attributeLimit) {
    using namespace FixedState;
    FixedVertexKey key;
    for (const VertexElement& element : elements) {
        // An element past the attribute limit is treated as absent, so fixedVertexShader declares
        // no input for it.
        if (attributeLocation(element.usage, element.usageIndex) >= attributeLimit) continue;
        switch (element.usage) {
            case DeclUsage::PositionT: key.pretransformed = 1; break;
            case DeclUsage::Normal: key.hasNormal = 1; break;
            case DeclUsage::PointSize: key.hasPointSize = element.usageIndex == 0; break;
            case DeclUsage::Fog: key.hasFog = element.usageIndex == 0; break;
            case DeclUsage::Color:
                if (element.usageIndex == 0) key.hasDiffuse = 1;
                if (element.usageIndex == 1) key.hasSpecular = 1;
                break;
            case DeclUsage::TexCoord:
                if (element.usageIndex < 8)
                    key.texCoordSizes[element.usageIndex] = componentsOf(element.type);
                break;
            default: break;
        }
    }
    key.stageCount = uint8_t(activeStageCount(state));
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        key.texCoordIndex[stage] = state.stages[stage][StageState::TexCoordIndex];
        key.transformFlags[stage] =
            uint16_t(state.stages[stage][StageState::TextureTransformFlags]);
    }
    // Pretransformed vertices skip lighting and vertex fog, so their colours and fog factor come
    // from the vertex. Their texture stages still count, which is why those are filled in above.
    if (key.pretransformed) return key;
    key.lighting = state.renderState(RenderState::Lighting) != 0;
    key.specular = state.renderState(SpecularEnable) != 0;
    bool fog = state.renderState(FogEnable) != 0 && state.renderState(FogTableMode) == FogNone;
    key.vertexFog = fog ? uint8_t(std::min(state.renderState(FogVertexMode), 3u)) : 0;
    key.rangeFog = key.vertexFog && state.renderState(RangeFogEnable);
    // Light and material settings do not change unlit text, so leaving here gives states that
    // differ only in them the same key.
    if (!key.lighting) return key;
    key.localViewer = state.renderState(LocalViewer) != 0;
    key.normalize = state.renderState(NormalizeNormals) != 0;
    key.diffuseSource = sourceOf(state, DiffuseMaterialSource, key.hasDiffuse, key.hasSpecular);
    key.specularSource = sourceOf(state, SpecularMaterialSource, key.hasDiffuse, key.hasSpecular);
    key.ambientSource = sourceOf(state, AmbientMaterialSource, key.hasDiffuse, key.hasSpecular);
    key.emissiveSource = sourceOf(state, EmissiveMaterialSource, key.hasDiffuse, key.hasSpecular);
    // A non-zero type doubles as the enabled mark, which fixedVertexShader tests before it writes
    // a light.
    for (uint32_t i = 0; i < fixedLightCount; ++i)
        if (state.lightEnabled[i]) key.lightTypes[i] = uint8_t(state.lights[i].type);
    return key;
}

std::string fixedVertexShader(const FixedVertexKey& key) {
    std::string code = "layout(location = ATTR_POSITION) in vec4 ffInPosition;\n";
    if (key.hasNormal) code += "layout(location = ATTR_NORMAL) in vec3 ffInNormal;\n";
    if (key.hasPointSize) code += "layout(location = ATTR_POINTSIZE) in float ffInPointSize;\n";
    if (key.hasFog) code += "layout(location = ATTR_FOG) in float ffInFog;\n";
    if (key.hasDiffuse) code += "layout(location = ATTR_COLOR0) in vec4 ffInDiffuse;\n";
    if (key.hasSpecular) code += "layout(location = ATTR_COLOR1) in vec4 ffInSpecular;\n";
    for (uint32_t set = 0; set < 8; ++set)
        if (key.texCoordSizes[set])
            code += "layout(location = " +
                    number(uint32_t(attributeLocation(DeclUsage::TexCoord, uint8_t(set)))) +
                    ") in vec4 ffInTexCoord" + number(set) + ";\n";
    // rho is the cosine of the angle off the spot's axis, so larger means nearer the centre. With
    // cone.x 0.9, cone.y 0.8 and falloff 2, a rho of 0.85 lies halfway and gives 0.5 squared,
    // 0.25.
    code += "float ffSpot(float rho, vec4 cone, float falloff) {\n"
            "    if (rho > cone.x) return 1.0;\n"
            "    if (rho <= cone.y) return 0.0;\n"
            "    return pow(clamp((rho - cone.y) / max(cone.x - cone.y, 1e-6), 0.0, 1.0), "
            "falloff);\n"
            "}\n"
            "void main() {\n";
    std::string vertexDiffuse = key.hasDiffuse ? "ffInDiffuse" : "vec4(1.0)";
    std::string vertexSpecular = key.hasSpecular ? "ffInSpecular" : "vec4(0.0)";
    if (key.pretransformed) {
        // The position is in pixels and its w is a reciprocal. Multiplying by the restored w
        // cancels the later perspective divide yet keeps interpolation perspective-correct. On a
        // target 800 wide, x = 400 gives 0; y = 0 gives 1, the top of clip space. A w of 0 is
        // taken as 1.
        code += "    float w = ffInPosition.w != 0.0 ? 1.0 / ffInPosition.w : 1.0;\n"
                "    gl_Position = vec4((ffInPosition.x / targetSize.x * 2.0 - 1.0) * w,\n"
                "                       (1.0 - ffInPosition.y / targetSize.y * 2.0) * w,\n"
                "                       ffInPosition.z * w, w);\n"
                "    vec3 p = vec3(0.0, 0.0, w);\n"
                "    vec3 n = vec3(0.0);\n";
    } else {
        code += "    vec4 eye = ffView * (ffWorld * vec4(ffInPosition.xyz, 1.0));\n"
                "    gl_Position = ffProjection * eye;\n"
                "    vec3 p = eye.xyz;\n";
        code += key.hasNormal ? "    vec3 n = mat3(ffView) * (mat3(ffWorld) * ffInNormal);\n"
                              : "    vec3 n = vec3(0.0);\n";
        // Normalizing a zero vector is undefined, so a missing normal stays zero. The light blocks
        // then get nl = 0 and add only ambient light.
        if (key.normalize) code += "    n = n == vec3(0.0) ? n : normalize(n);\n";
    }
    if (key.lighting) {
        code += "    vec3 v = " + std::string(key.localViewer ? "-normalize(p)" : "vec3(0.0, 0.0, -1.0)") +
                ";\n"
                "    vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
        for (uint32_t i = 0; i < fixedLightCount; ++i)
            if (key.lightTypes[i])
                code += lightCode(i, LightType(key.lightTypes[i]), key.specular);
        code += "    vec4 materialDiffuse = " +
                materialColour(key.diffuseSource, "ffMaterialDiffuse") + ";\n" +
                "    vec4 materialSpecular = " +
                materialColour(key.specularSource, "ffMaterialSpecular") + ";\n" +
                "    vec4 diffuse = vec4(" +
                materialColour(key.emissiveSource, "ffMaterialEmissive") + ".rgb + " +
                materialColour(key.ambientSource, "ffMaterialAmbient") +
                ".rgb * (ffAmbient.rgb + ambientSum) + materialDiffuse.rgb * diffuseSum, "
                "materialDiffuse.a);\n"
                "    vec4 specular = vec4(materialSpecular.rgb * specularSum, materialSpecular.a);\n";
    } else {
        code += "    vec4 diffuse = " + vertexDiffuse + ";\n" +
                "    vec4 specular = " + vertexSpecular + ";\n";
    }
    code += "    ffDiffuse = ffFlatDiffuse = clamp(diffuse, 0.0, 1.0);\n"
            "    ffSpecular = ffFlatSpecular = clamp(specular, 0.0, 1.0);\n"
            "    ffEyeDepth = p.z;\n";
    code += fogCode(key);
    // Points scale with the eye distance when asked, in pixels of the viewport's height.
    code += std::string("    float pointSize = ") +
            (key.hasPointSize ? "ffInPointSize" : "ffPointSize.x") + ";\n";
    // With factors (0, 0, 1), size 2, ffPointSize.w 600 and distance 10, the point is 2 * 600 / 10
    // = 120 pixels before the clamp. Pretransformed vertices have no eye distance and keep their
    // size.
    if (!key.pretransformed)
        code += "    float pointDistance = length(p);\n"
                "    if (ffPointScale.w != 0.0) pointSize *= ffPointSize.w * "
                "inversesqrt(max(dot(ffPointScale.xyz, vec3(1.0, pointDistance, "
                "pointDistance * pointDistance)), 1e-12));\n";
    code += "    gl_PointSize = clamp(pointSize, ffPointSize.y, ffPointSize.z);\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) code += coordinateCode(key, stage);
    return code + "}\n";
}

}  // namespace Platform

/*
 * Builds the technique a lit sign is drawn with and adds it to a pack. One function fills a
 * technique description from the library's slots and records, and the other picks which technique
 * the given defines and hardware level need, then writes it under the sign's key. The shadow
 * caster and the P1 pass go through the shared mesh code instead.
 */
#include "builder/SignTechnique.h"

#include "builder/LevelTechniques.h"
#include "builder/SampleTechniques.h"
#include "builder/TechniqueLibrary.h"
#include "formats/TechniqueWriter.h"

namespace Builder {

namespace {

namespace P = Platform;
using Record = DeviceStateRecord;

// The automatic matrix world x view x projection.
constexpr uint32_t worldViewProjection = 16;

Formats::TechniqueFileDesc signTechnique() {
    const TechniqueLibrary& lib = TechniqueLibrary::instance();
    Formats::TechniqueFileDesc file;
    // Emission starts at 0 and multiplies the texel, so a sign is black until its material sets
    // the value. The exposure below starts at 1, which leaves the colour unchanged.
    file.namedStates = {{"tBase", lib.state("texture0")},
                        {"emission", Record::pixelConst(lib.slot("pc0"), 0, {{0, 0, 0, 0}})}};
    file.globalBindings = {{"hdrScale", Record::pixelConst(lib.slot("pc1"), 1, {{1, 0, 0, 0}})}};
    // The position is a row vector on the left of the matrix, so each of vc0 to vc3 gives one clip
    // coordinate as a dot product. Swapping the operands would transpose the transform.
    file.fixedStates = {
        Record::shader(false, lib.slot("vertexShader"),
                       "layout(location = ATTR_POSITION) in vec3 position;\n"
                       "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
                       "out vec2 texcoord;\n"
                       "void main() {\n"
                       "    gl_Position = vec4(position, 1.0) * mat4(vc[0], vc[1], vc[2], vc[3]);\n"
                       "    texcoord = uv;\n"
                       "}\n"),
        Record::shader(true, lib.slot("pixelShader"),
                       "uniform sampler2D s0;\n"
                       "in vec2 texcoord;\n"
                       "out vec4 colour;\n"
                       "void main() {\n"
                       "    colour = vec4(texture(s0, texcoord).rgb * pc[0].x * pc[1].x, 1.0);\n"
                       "}\n"),
        Record::vertexConst(lib.slot("vc0"), 0, std::vector<std::array<float, 4>>(4),
                            worldViewProjection),
        lib.state("zEnable", 1),
        lib.state("zWriteEnable", 1),
        lib.state("alphaBlendEnable", 0),
        lib.state("s0.addressU", P::AddressWrap),
        lib.state("s0.addressV", P::AddressWrap),
        lib.state("s0.magFilter", P::FilterLinear),
        lib.state("s0.minFilter", P::FilterLinear),
        lib.state("s0.mipFilter", P::FilterLinear),
    };
    return file;
}

}  // namespace

void addSignTechnique(Formats::PackWriter& pack, const TechDefines& defines, int32_t capsLevel) {
    const auto shadow = defines.find("SHADOW");
    const auto pass = defines.find("PASS");
    // The caster, and the fixed-function level's reflection pass, which a sign never draws.
    if ((shadow != defines.end() && shadow->second == "CAST") ||
        (pass != defines.end() && pass->second == "P1")) {
        addMeshTechnique(pack, signTechniqueName, defines, capsLevel);
        return;
    }
    // Only level 2 gets the shader built above; other levels take the emissive technique for that
    // level.
    pack.addEntry(meshTechniqueKey(signTechniqueName, defines), {Formats::techniqueFileBytes(capsLevel == 2 ? signTechnique()
                                                                   : levelEmissiveTechnique(capsLevel))});
}

}  // namespace Builder

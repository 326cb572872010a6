// The screen-quad techniques of the start-up pack: the exposure measurement and the glow of the
// scene's post effect, and the smoothing and border of the shadow maps. Quads come as
// pre-transformed pixels {x, y, z, rhw, u, v}; GL samples texel centres, so "texOffs" is declared
// and not added.
#include "builder/SampleTechniques.h"
#include "builder/TechniqueLibrary.h"

#include "core/res/Resource.h"
#include "formats/TechniqueWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Builder {

namespace {

DeviceStateRecord libraryState(const std::string& name) {
    return TechniqueLibrary::instance().state(name);
}

namespace P = Platform;
using Record = DeviceStateRecord;

// Pixel registers of the named values.
constexpr uint32_t texStepRegister = 0;
constexpr uint32_t texOffsRegister = 1;
constexpr uint32_t firstWeightRegister = 2;  // weight0..7, then offset0..7
constexpr uint32_t texClampRegister = 18;
constexpr uint32_t smallTexelRegister = 19;
constexpr uint32_t firstGlowPlaceRegister = 20;  // glowPlace2..5

Record valued(const std::string& name, uint32_t value) {
    Record state = libraryState(name);
    state.value = value;
    return state;
}

Record pixelRegister(uint32_t reg) {
    return Record::pixelConst(libraryState("pc" + std::to_string(reg)).slot, reg, {{0, 0, 0, 0}});
}

const char* const quadVertexShader =
    "layout(location = ATTR_POSITION) in vec4 position;\n"
    "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
    "out vec2 texcoord;\n"
    "void main() {\n"
    "    gl_Position = vec4(position.x / targetSize.x * 2.0 - 1.0,\n"
    "                       1.0 - position.y / targetSize.y * 2.0, 0.0, 1.0);\n"
    "    texcoord = uv;\n"
    "}\n";

// A quad that replaces the target's pixels with the shader's, its textures clamped and filtered
// linearly, or taken texel for texel (pointSampled: a texture of the target's own size read at
// its pixel centres); textures and "texStep" by name.
Formats::TechniqueFileDesc quadTechnique(const std::vector<std::string>& textures,
                                         const std::string& pixelShader,
                                         const std::vector<std::string>& pointSampled = {}) {
    Formats::TechniqueFileDesc file;
    const P::VertexElement position{0, 0, P::DeclType::Float4, 0, P::DeclUsage::PositionT, 0};
    const P::VertexElement uv{0, 16, P::DeclType::Float2, 0, P::DeclUsage::TexCoord, 0};
    file.fixedStates = {
        Record::declaration(libraryState("declaration").slot, {position, uv}, {24}),
        Record::shader(false, libraryState("vertexShader").slot, quadVertexShader),
        Record::shader(true, libraryState("pixelShader").slot, pixelShader),
        valued("cullMode", P::CullNone),
        valued("zEnable", 0),
        valued("zWriteEnable", 0),
        valued("alphaBlendEnable", 0),
    };
    file.namedStates = {{"texStep", pixelRegister(texStepRegister)}};
    for (size_t stage = 0; stage < textures.size(); ++stage) {
        const std::string sampler = "s" + std::to_string(stage) + ".";
        file.namedStates.push_back({textures[stage], libraryState("texture" + std::to_string(stage))});
        const uint32_t filter = std::ranges::count(pointSampled, textures[stage]) != 0
                                    ? uint32_t(P::FilterPoint)
                                    : uint32_t(P::FilterLinear);
        for (const auto& [name, value] :
             {std::pair{"addressU", uint32_t(P::AddressClamp)}, {"addressV", P::AddressClamp},
              {"magFilter", filter}, {"minFilter", filter}, {"mipFilter", P::FilterNone}})
            file.fixedStates.push_back(valued(sampler + name, value));
    }
    return file;
}

std::string samplers(int count) {
    std::string declared;
    for (int i = 0; i < count; ++i) declared += "uniform sampler2D s" + std::to_string(i) + ";\n";
    return declared + "in vec2 texcoord;\nout vec4 colour;\n";
}

// Four bilinear taps a texel step apart about the pixel: the mean of a 4 x 4 block (or 2 x 2
// with the source's own texel).
const char* const average4 =
    "vec4 average4(sampler2D t) {\n"
    "    vec2 d = pc[0].xy;\n"
    "    return 0.25 * (texture(t, texcoord + vec2(-d.x, -d.y)) + texture(t, texcoord + vec2(d.x, -d.y))\n"
    "                 + texture(t, texcoord + vec2(-d.x, d.y)) + texture(t, texcoord + vec2(d.x, d.y)));\n"
    "}\n";

// The eye adapts to what it looks at: the luminance is weighed by a Gaussian about the middle of
// the screen, of this spread (a share of its width and height), so that the car's own dark body
// and wheels at the edges of the views from inside it do not brighten the street ahead until it
// is blown out.
constexpr double meteringSpread = 0.15;

// The weight in the middle: the Gaussian's mean over the screen is 1, so that the later passes'
// plain averages give the weighted mean.
double meteringPeak() {
    const double alongOneAxis = meteringSpread * std::sqrt(2 * std::numbers::pi) *
                                std::erf(0.5 / (meteringSpread * std::numbers::sqrt2));
    return 1 / (alongOneAxis * alongOneAxis);
}

// A pixel that clips to white reads darker than it is, by how much nothing tells: wherever it lies
// in the view, a pixel whose darkest channel passes nearWhite adds up to clippedWeight times the
// display's white to its weighed luminance, the whole of it at white. The eye then closes down
// until little of the view clips, however dark the middle it looks at (a wall in shade amid sunlit
// ground).
// The count feeds back on itself: the measure reaches the exposure a frame or two late, and the
// more it grows with the exposure, the further the exposure overshoots, until it swings between
// too dark and washed out. So it grows with the logarithm of the channel: every pixel in the rise,
// wherever it lies in it, adds clippedWeight / ln(1 / nearWhite) = 3.9 whites per e-fold of
// exposure. A sunlit pavement a quarter of the view wide then gives the loop a gain of about 2.5
// (over the 0.39 of white the adaptation settles the measure at), which a delay of a frame or two
// holds from 30 frames a second up.
constexpr double clippedWeight = 2;
constexpr double nearWhite = 0.6;

// The measure of the scene's colour c at the place: photopic luminance in the first channel,
// scotopic (rods favour blue-green) in the second, each times the metering weight of the place,
// and the count of a clipped place.
std::string measureOfScene() {
    return "float meteringWeight() {\n"
           "    vec2 d = (texcoord - 0.5) / " +
           std::to_string(meteringSpread) +
           ";\n"
           "    return " +
           std::to_string(meteringPeak()) +
           " * exp(-0.5 * dot(d, d));\n"
           "}\n"
           "vec4 measureOf(vec3 c) {\n"
           "    float w = meteringWeight();\n"
           "    float darkest = max(min(c.r, min(c.g, c.b)), 1e-4);\n"
           "    float clipped = " +
           std::to_string(clippedWeight) + " * clamp(log(darkest / " + std::to_string(nearWhite) +
           ") / " + std::to_string(std::log(1 / nearWhite)) + ", 0.0, 1.0);\n"
           "    return vec4(w * dot(c, vec3(0.2125, 0.7154, 0.0721)) + clipped,\n"
           "                w * dot(c, vec3(0.06, 0.61, 0.33)) + clipped, 0.0, 1.0);\n"
           "}\n";
}

// What is brighter than the display's near-white glows.
const char* const glowOfScene =
    "vec4 glowOf(vec3 c) { return vec4(max(c - vec3(0.75), vec3(0.0)) * 4.0, 1.0); }\n";

Formats::TechniqueFileDesc exposeAverageFromScene() {
    return quadTechnique({"tRT"}, samplers(1) + average4 + measureOfScene() +
                                      "void main() { colour = measureOf(average4(s0).rgb); }\n");
}

// The measure's first level and the glow's from the same taps of the scene, each to its own
// render target: one pass instead of two.
Formats::TechniqueFileDesc exposeAndGlowAverageFromScene() {
    return quadTechnique({"tRT"}, "uniform sampler2D s0;\n"
                                  "in vec2 texcoord;\n"
                                  "layout(location = 0) out vec4 colour;\n"
                                  "layout(location = 1) out vec4 glow;\n" +
                                      std::string(average4) + measureOfScene() + glowOfScene +
                                      "void main() {\n"
                                      "    vec3 c = average4(s0).rgb;\n"
                                      "    colour = measureOf(c);\n"
                                      "    glow = glowOf(c);\n"
                                      "}\n");
}

Formats::TechniqueFileDesc exposeAverage() {
    return quadTechnique({"tRT"}, samplers(1) + average4 +
                                      "void main() { colour = vec4(average4(s0).rg, 0.0, 1.0); }\n");
}

// The mean of the whole source in the target's one pixel: each bilinear tap between two texels
// each way is the mean of a 2 x 2 block ("texStep" is one texel of the source; its sides are
// even).
Formats::TechniqueFileDesc exposeAverageAll() {
    return quadTechnique({"tRT"}, samplers(1) +
                                      "void main() {\n"
                                      "    vec2 d = pc[0].xy;\n"
                                      "    ivec2 taps = ivec2(0.5 / d + 0.5);\n"
                                      "    vec2 sum = vec2(0.0);\n"
                                      "    for (int y = 0; y < taps.y; ++y)\n"
                                      "        for (int x = 0; x < taps.x; ++x)\n"
                                      "            sum += texture(s0, vec2(2 * x + 1, 2 * y + 1) * d).rg;\n"
                                      "    colour = vec4(sum / float(taps.x * taps.y), 0.0, 1.0);\n"
                                      "}\n");
}

// The scene to the screen through the exposure: it was drawn already scaled.
Formats::TechniqueFileDesc exposeScreen() {
    return quadTechnique(
        {"tRT"}, samplers(1) + "void main() { colour = vec4(texture(s0, texcoord).rgb, 1.0); }\n",
        {"tRT"});
}

Formats::TechniqueFileDesc glowAverageFromScene() {
    return quadTechnique({"tRT"}, samplers(1) + average4 + glowOfScene +
                                      "void main() { colour = glowOf(average4(s0).rgb); }\n");
}

// Each tap's coordinates are clamped to "texClamp" (left, top, right, bottom), so that a level
// that shares its texture with others reads only its own texels.
const char* const clampedTap =
    "vec3 tap(sampler2D t, vec2 at) { return texture(t, clamp(at, pc[18].xy, pc[18].zw)).rgb; }\n";

Formats::TechniqueFileDesc clampedTechnique(const std::vector<std::string>& textures,
                                            const std::string& main) {
    Formats::TechniqueFileDesc file =
        quadTechnique(textures, samplers(int(textures.size())) + clampedTap + main);
    file.namedStates.push_back({"texClamp", pixelRegister(texClampRegister)});
    return file;
}

// The four taps of average4, clamped.
Formats::TechniqueFileDesc glowAverage() {
    return clampedTechnique(
        {"tRT"}, "void main() {\n"
                 "    vec2 d = pc[0].xy;\n"
                 "    colour = vec4(0.25 * (tap(s0, texcoord + vec2(-d.x, -d.y)) + tap(s0, texcoord + vec2(d.x, -d.y))\n"
                 "                        + tap(s0, texcoord + vec2(-d.x, d.y)) + tap(s0, texcoord + vec2(d.x, d.y))),\n"
                 "                  1.0);\n"
                 "}\n");
}

// Two levels below the source at once: the mean of the four texels about the pixel of the level
// between, each the mean of its four taps a source texel ("texStep") about it, as glowAverage
// would draw them in two passes. Along each axis the level between has texels at -3, -1, 1 and 3
// source texels, each weighing on the two taps beside it, so the taps lie 2 texels apart at -4..4.
// A texel of the level between that lies past the source's edge is its neighbour inside, as the
// sampler's clamp would read it: its weight moves there ("texClamp" lies within half a source
// texel of the edges).
Formats::TechniqueFileDesc glowAverageTwice() {
    return clampedTechnique(
        {"tRT"}, "float[5] tapWeights(float at, float texel, float low, float high) {\n"
                 "    float first = step(low, at - 3.0 * texel);\n"
                 "    float last = step(at + 3.0 * texel, high);\n"
                 "    float second = 2.0 - first, third = 2.0 - last;\n"
                 "    return float[5](first, first + second, second + third, third + last, last);\n"
                 "}\n"
                 "void main() {\n"
                 "    vec2 d = pc[0].xy;\n"
                 "    float[5] across = tapWeights(texcoord.x, d.x, pc[18].x, pc[18].z);\n"
                 "    float[5] down = tapWeights(texcoord.y, d.y, pc[18].y, pc[18].w);\n"
                 "    vec3 sum = vec3(0.0);\n"
                 "    for (int y = 0; y < 5; ++y)\n"
                 "        for (int x = 0; x < 5; ++x)\n"
                 "            sum += across[x] * down[y] * tap(s0, texcoord + vec2(2 * x - 4, 2 * y - 4) * d);\n"
                 "    colour = vec4(sum / 64.0, 1.0);\n"
                 "}\n");
}

// Eight bilinear taps each way along "texStep", the kernel's weights and offsets by name, each
// tap clamped.
const char* const blurAlong =
    "vec3 blurAlong(sampler2D t) {\n"
    "    vec2 d = pc[0].xy;\n"
    "    vec3 sum = pc[2].x * tap(t, texcoord);\n"
    "    for (int k = 1; k < 8; ++k) {\n"
    "        vec2 o = d * pc[10 + k].x;\n"
    "        sum += pc[2 + k].x * (tap(t, texcoord + o) + tap(t, texcoord - o));\n"
    "    }\n"
    "    return sum;\n"
    "}\n";

Formats::TechniqueFileDesc blurTechnique(const std::vector<std::string>& textures,
                                         const std::string& main) {
    Formats::TechniqueFileDesc file = clampedTechnique(textures, blurAlong + main);
    file.namedStates.push_back({"texOffs", pixelRegister(texOffsRegister)});
    for (uint32_t k = 0; k < 8; ++k) {
        file.namedStates.push_back(
            {"weight" + std::to_string(k), pixelRegister(firstWeightRegister + k)});
        file.namedStates.push_back(
            {"offset" + std::to_string(k), pixelRegister(firstWeightRegister + 8 + k)});
    }
    return file;
}

Formats::TechniqueFileDesc glowBlur() {
    return blurTechnique({"tRT"}, "void main() { colour = vec4(blurAlong(s0), 1.0); }\n");
}

// The first level's second blur pass with the four smaller levels (blurred already) summed in,
// the wider levels weaker: the screen then takes one glow tap a pixel instead of five, and the
// sum costs no pass of its own. A sum past 1 is clamped: the glow then takes the scene the whole
// way to white. The smaller levels lie side by side in "tGlowSmall", each at its "glowPlace": left,
// top, and width and height per unit of the texture coordinates of the first level (which lies at
// the origin of its texture); each is read within its texel centres ("smallTexel" is one texel).
Formats::TechniqueFileDesc glowBlurSum() {
    Formats::TechniqueFileDesc file =
        blurTechnique({"tRT", "tGlowSmall"},
                      "vec3 smallLevel(int k) {\n"
                      "    vec4 place = pc[20 + k];\n"
                      "    vec2 inset = 0.5 * pc[19].xy;\n"
                      "    vec2 at = place.xy + texcoord * place.zw;\n"
                      "    return texture(s1, clamp(at, place.xy + inset, place.xy + place.zw - inset)).rgb;\n"
                      "}\n"
                      "void main() {\n"
                      "    vec3 glow = 0.5 * blurAlong(s0)\n"
                      "              + 0.4 * smallLevel(0)\n"
                      "              + 0.3 * smallLevel(1)\n"
                      "              + 0.2 * smallLevel(2)\n"
                      "              + 0.1 * smallLevel(3);\n"
                      "    colour = vec4(glow, 1.0);\n"
                      "}\n");
    file.namedStates.push_back({"smallTexel", pixelRegister(smallTexelRegister)});
    for (uint32_t k = 0; k < 4; ++k)
        file.namedStates.push_back(
            {"glowPlace" + std::to_string(k + 2), pixelRegister(firstGlowPlaceRegister + k)});
    return file;
}

// The scene with the summed glow over it, screened: the glow takes each pixel its share of the
// way to white, so that it haloes what is bright without washing out the texture of a bright
// area into flat white.
Formats::TechniqueFileDesc glowScreen() {
    return quadTechnique({"tScr", "tGlow"},
                         samplers(2) +
                             "void main() {\n"
                             "    vec3 glow = texture(s1, texcoord).rgb;\n"
                             "    vec3 scene = texture(s0, texcoord).rgb;\n"
                             "    colour = vec4(scene + glow * (1.0 - scene), 1.0);\n"
                             "}\n",
                         {"tScr"});
}

// The shadow map "t0" under the 3 x 3 kernel [1 2 1] x [1 2 1] / 16, with "texStep" half a texel.
Formats::TechniqueFileDesc smoothTechnique() {
    return quadTechnique({"t0"}, samplers(1) + average4 +
                                     "void main() { colour = average4(s0); }\n");
}

// White strips: the map's border reads as unshadowed.
Formats::TechniqueFileDesc borderTechnique() {
    return quadTechnique({}, "out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n");
}

}  // namespace

void addPostTechniques(Formats::PackWriter& pack) {
    using Base::intValue;
    using Base::stringValue;
    const std::pair<const char*, Formats::TechniqueFileDesc> techniques[] = {
        {"exposeScr", exposeScreen()},
        {"exposeAvg4_0", exposeAverageFromScene()},
        {"exposeGlowAvg4_0", exposeAndGlowAverageFromScene()},
        {"exposeAvg4_1", exposeAverage()},
        {"exposeAvgAll", exposeAverageAll()},
        {"glowScr", glowScreen()},
        {"glowBlurSum", glowBlurSum()},
        {"glowAvg4_0", glowAverageFromScene()},
        {"glowAvg2_1", glowAverage()},
        {"glowAvgTwice", glowAverageTwice()},
        {"glowBlur", glowBlur()},
        {"techSmooth", smoothTechnique()},
        {"techBorder", borderTechnique()},
    };
    for (const auto& [name, file] : techniques)
        pack.addEntry({intValue(resTechnique), stringValue(name)},
                      {Formats::techniqueFileBytes(file)});
}

}  // namespace Builder

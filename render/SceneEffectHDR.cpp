#include "render/SceneEffectHDR.h"

#include "core/base/Name.h"
#include "core/entity/EntityHost.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/ReadBackRing.h"
#include "render/TextureFormats.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

BASE_REGISTER_CLASS(ISceneEffectHDR, "ISceneEffectHDR", ISceneEffect)
BASE_REGISTER_CLASS(SceneEffectHDR, "SceneEffectHDR", ISceneEffectHDR)

namespace {

constexpr int32_t flatKind = 1;
// The glow is added to an eight-bit scene on an eight-bit screen: deeper targets would only
// slow every pass that reads or writes them.
constexpr int32_t glowFormat = 3;  // A8R8G8B8
constexpr int32_t halfPairFormat = 11;   // G16R16F
constexpr int32_t triangleFan = 1;
constexpr int32_t exposureSide = 64;
constexpr std::array<std::array<int32_t, 2>, 4> glowSizes{{{128, 96}, {64, 48}, {32, 24}, {16, 12}}};
// The blurred levels 1..4 lie side by side from the left in targets of their own: each blur
// direction then takes one pass for all four, and each pass is a trip through the rasteriser's
// threads, however few its pixels.
constexpr float smallLevelColumn(size_t level) {
    float column = 0;
    for (size_t below = 1; below < level; ++below) column += float(glowSizes[below - 1][0]);
    return column;
}
constexpr float smallLevelsWidth = smallLevelColumn(SceneEffectHDR::levels);
constexpr float smallLevelsHeight = float(glowSizes[0][1]);
// The glow pyramid's first level counts as this size whatever the display.
constexpr float glowBaseWidth = 256, glowBaseHeight = 192;
// Before its first measure the eye counts as adapted to a daylit street as the middle of the view
// measures it (cd/m², the unit of the scenes' lights), so that the first frame is drawn near the
// exposure the measure then confirms.
constexpr float startLuminance = 160;

struct HdrResources {
    std::array<Base::RCRef<IResTexture>, SceneEffectHDR::exposureLevels> exposure;
    std::array<Base::RCRef<IResTexture>, SceneEffectHDR::levels> glowA;
    // The first level blurred across.
    Base::RCRef<IResTexture> glowB0;
    // Levels 1..4 blurred across, then down.
    Base::RCRef<IResTexture> smallAcross, smallBlurred;
    // The 1 x 1 exposure target's copies, each with the exposure its scene was drawn with.
    std::unique_ptr<ReadBackRing> measures;
    // The exposure of the scene the 1 x 1 target measures; none when it holds no measure of the
    // scene now shown.
    std::optional<float> measureDrawnWith;
    // The measure's first level and the glow's in one pass.
    Base::RCRef<Tech> exposeGlowAvg4_0;
    Base::RCRef<Tech> exposeScr, exposeAvg4_0, exposeAvg4_1, exposeAvgAll;
    Base::RCRef<Tech> glowScr, glowAvg4_0, glowAvg2_1, glowBlur, glowBlurSum;
};

HdrResources& resources() {
    static HdrResources held;
    return held;
}

struct Rect {
    float left, top, right, bottom;
};
constexpr Rect wholeTexture{0, 0, 1, 1};
// Clamped to [0, 1], a tap is left to the sampler's own clamp at the texture's edges.
constexpr std::array<float, 4> noTapClamp{0, 0, 1, 1};

// Pre-transformed corners of a rectangle of the target's pixels with the texture coordinates of
// the source's rectangle.
void drawQuad(Tech& technique, const Rect& pixels, const Rect& uv = wholeTexture) {
    const float corners[4][6] = {{pixels.left, pixels.top, 0, 1, uv.left, uv.top},
                                 {pixels.right, pixels.top, 0, 1, uv.right, uv.top},
                                 {pixels.right, pixels.bottom, 0, 1, uv.right, uv.bottom},
                                 {pixels.left, pixels.bottom, 0, 1, uv.left, uv.bottom}};
    technique.apply(0, true);
    RENDER::instance()->drawUP(triangleFan, 2, corners);
}

// Where level 1..4 lies in the small levels' targets, in pixels and in texture coordinates.
Rect smallLevelPixels(size_t level) {
    const float left = smallLevelColumn(level);
    const auto [width, height] = glowSizes[level - 1];
    return {left, 0, left + float(width), float(height)};
}

Rect smallLevelPlace(size_t level) {
    const Rect pixels = smallLevelPixels(level);
    return {pixels.left / smallLevelsWidth, 0, pixels.right / smallLevelsWidth,
            pixels.bottom / smallLevelsHeight};
}

// A four-float value lands in its register as a colour does, alpha last.
void setRegister(Tech& technique, const std::string& name, const std::array<float, 4>& xyzw) {
    technique.setVector4(name, xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
}

void setTapClamp(Tech& technique, const std::array<float, 4>& range) {
    setRegister(technique, "texClamp", range);
}

// Renders source into target with the technique, its texture bound as name.
// With a second target (of the same size), the technique's second output goes there.
void pass(Tech* technique, const char* name, IResTexture& source, IResTexture& target, float stepX,
          float stepY, IResTexture* secondTarget = nullptr) {
    if (!technique) return;
    RENDER& render = *RENDER::instance();
    render.pushRenderTarget(Base::RCRef<IResTexture>(&target), 0);
    if (secondTarget) render.device()->setRenderTarget(1, secondTarget->getSurface(0, 0));
    technique->setTexture(name, &source);
    technique->setVector3("texStep", {stepX, stepY, 0});
    drawQuad(*technique, {0, 0, float(target.getWidth()), float(target.getHeight())});
    technique->setTexture(name, nullptr);
    // Later passes draw to one target.
    if (secondTarget) render.device()->setRenderTarget(1, nullptr);
    render.popRenderTarget();
}

template <size_t count>
bool complete(const std::array<Base::RCRef<IResTexture>, count>& targets) {
    for (const auto& target : targets)
        if (!target) return false;
    return true;
}

bool measurable(const HdrResources& held) {
    return complete(held.exposure) && held.measures && held.measures->complete();
}

}  // namespace

void SceneEffectHDR::bindScript(Base::ClassBinder<SceneEffectHDR>& binder) {
    binder.staticMethod<&SceneEffectHDR::initialize>("initialize");
    binder.staticMethod<&SceneEffectHDR::terminate>("terminate");
}

SceneEffectHDR::SceneEffectHDR() : kernel_(Hdr::blurKernel()) { restartAdaptation(); }

void SceneEffectHDR::restartAdaptation() {
    exposure_ = Hdr::adaptedScales(startLuminance, startLuminance, displayMax_ * displayFactor_,
                                   displayMax_)
                    .exposure();
    coneState_ = conePrev_ = exposure_;
    rodState_ = rodPrev_ = 0;
    measured_ = false;
    latestMeasure_.reset();
    if (ReadBackRing* measures = resources().measures.get()) measures->forgetPending();
    resources().measureDrawnWith.reset();
    // The scene of the next frame is drawn with the exposure its measure is divided by.
    RENDER::instance()->setGlobalFloat(Base::Name("hdrScale"), exposure_);
}

void SceneEffectHDR::initialize() {
    RENDER& render = *RENDER::instance();
    if (!render.device() || render.getCapsLevel() != 2) return;
    HdrResources& held = resources();
    const int32_t width = int32_t(render.getWidth()) / 4, height = int32_t(render.getHeight()) / 4;
    render.createTexture(held.exposure[0], width, height, 1, 1, halfPairFormat, flatKind, true);
    render.createTexture(held.glowA[0], width, height, 1, 1, glowFormat, flatKind, true);
    render.createTexture(held.glowB0, width, height, 1, 1, glowFormat, flatKind, true);
    for (Base::RCRef<IResTexture>* small : {&held.smallAcross, &held.smallBlurred})
        render.createTexture(*small, int32_t(smallLevelsWidth), int32_t(smallLevelsHeight), 1, 1,
                             glowFormat, flatKind, true);
    render.createTexture(held.exposure[1], exposureSide, exposureSide, 1, 1, halfPairFormat,
                         flatKind, true);
    render.createTexture(held.exposure[2], 1, 1, 1, 1, halfPairFormat, flatKind, true);
    for (size_t level = 1; level < levels; ++level) {
        const auto [w, h] = glowSizes[level - 1];
        render.createTexture(held.glowA[level], w, h, 1, 1, glowFormat, flatKind, true);
    }
    held.measures = std::make_unique<ReadBackRing>(
        *render.device(), TextureFormats::deviceFormat(halfPairFormat), 1, 1);
    // Only the start-up pack holds the techniques: an initialisation after start-up (a new
    // display size) keeps those found before.
    const std::pair<Base::RCRef<Tech>*, const char*> techniques[] = {
        {&held.exposeScr, "exposeScr"}, {&held.exposeAvg4_0, "exposeAvg4_0"},
        {&held.exposeAvg4_1, "exposeAvg4_1"}, {&held.exposeAvgAll, "exposeAvgAll"},
        {&held.exposeGlowAvg4_0, "exposeGlowAvg4_0"},
        {&held.glowScr, "glowScr"},
        {&held.glowAvg4_0, "glowAvg4_0"}, {&held.glowAvg2_1, "glowAvg2_1"},
        {&held.glowBlur, "glowBlur"}, {&held.glowBlurSum, "glowBlurSum"},
    };
    for (const auto& [technique, name] : techniques)
        if (!*technique) *technique = Tech::find(name);
}

void SceneEffectHDR::terminate() { resources() = {}; }

IResTexture* SceneEffectHDR::exposureTarget(int32_t level) {
    return level >= 0 && level < exposureLevels ? resources().exposure[size_t(level)].get()
                                                : nullptr;
}

IResTexture* SceneEffectHDR::glowTarget(int32_t level) {
    return level >= 0 && level < levels ? resources().glowA[size_t(level)].get() : nullptr;
}

IResTexture* SceneEffectHDR::glowBlurTarget(int32_t level) {
    const HdrResources& held = resources();
    if (level == 0) return held.glowB0.get();
    return level > 0 && level < levels ? held.smallAcross.get() : nullptr;
}

IResTexture* SceneEffectHDR::glowBlurredTarget(int32_t level) {
    const HdrResources& held = resources();
    if (level == 0) return held.glowA[0].get();
    return level > 0 && level < levels ? held.smallBlurred.get() : nullptr;
}

void SceneEffectHDR::setAdaptive(bool on) {
    adaptive_ = on;
    if (!on) return;
    coneState_ = conePrev_ = exposure_;
    rodState_ = rodPrev_ = 0;
}

void SceneEffectHDR::render(const Base::RCRef<IResTexture>& source) {
    RENDER& render = *RENDER::instance();
    if (!source || !render.device()) return;
    const bool glowFirstLevelDrawn = downsample(*source);
    HdrResources& held = resources();
    const float width = render.getWidth(), height = render.getHeight();
    Tech* technique = nullptr;
    if (glow_ && buildGlow(*source, glowFirstLevelDrawn) && held.glowScr) {
        technique = held.glowScr.get();
        technique->setTexture("tScr", source.get());
        technique->setTexture("tGlow", held.glowA[0].get());
    } else if (held.exposeScr) {
        technique = held.exposeScr.get();
        technique->setTexture("tRT", source.get());
    }
    if (technique) {
        technique->setVector3("texStep", {1 / width, 1 / height, 0});
        drawQuad(*technique, {0, 0, width, height});
    }
    render.setGlobalFloat(Base::Name("hdrScale"), exposure_);
}

void SceneEffectHDR::publishTint(float q) const {
    RENDER::instance()->setGlobalVector4(Base::Name("hdrScaleClr"), 1.0f, 1.05f * q, 0.97f * q,
                                         1.27f * q);
}

// The 1 x 1 target is read back a frame or two later, never waiting for the frame's draws: its
// copy is requested as the next frame starts its measure, when the target's draws are done (a copy
// requested right after them would wait for the whole scene to be drawn). The filter takes the
// newest measure that has arrived and, in the frames between, the one before. The adaptation is
// slow beside a frame, so the delay shows nowhere.
bool SceneEffectHDR::downsample(IResTexture& source) {
    HdrResources& held = resources();
    if (!adaptive_ || !measurable(held)) {
        held.measureDrawnWith.reset();
        publishTint(0);
        return false;
    }
    float drawnWith = 0;
    if (const void* texel = held.measures->takeNewest(drawnWith)) {
        std::array<uint16_t, 2> halves{};
        std::memcpy(halves.data(), texel, sizeof halves);
        // The scene was drawn already scaled by the exposure of its frame.
        latestMeasure_ = {Hdr::halfToFloat(halves[0]) / drawnWith,
                          Hdr::halfToFloat(halves[1]) / drawnWith};
    }
    if (held.measureDrawnWith)
        held.measures->request(held.exposure[exposureLevels - 1]->getSurface(0, 0),
                               *held.measureDrawnWith);
    // With the glow, its first level is drawn in the same pass: both read the scene at the same
    // places, and each pass is a trip through the rasteriser's threads.
    const bool withGlow = glow_ && held.glowA[0] && held.exposeGlowAvg4_0;
    const float sourceStepX = 1.0f / float(source.getWidth());
    const float sourceStepY = 1.0f / float(source.getHeight());
    if (withGlow)
        pass(held.exposeGlowAvg4_0.get(), "tRT", source, *held.exposure[0], sourceStepX, sourceStepY,
             held.glowA[0].get());
    else
        pass(held.exposeAvg4_0.get(), "tRT", source, *held.exposure[0], sourceStepX, sourceStepY);
    // The 64 x 64 level's source counts as 256 x 256.
    const float quarterStep = 1.0f / (4.0f * float(exposureSide));
    pass(held.exposeAvg4_1.get(), "tRT", *held.exposure[0], *held.exposure[1], quarterStep,
         quarterStep);
    // Each pass costs a trip through the rasteriser's threads, however few its pixels: the last
    // one averages all of the 64 x 64 level at once, as three passes of 4 x 4 would.
    pass(held.exposeAvgAll.get(), "tRT", *held.exposure[1], *held.exposure[2],
         1.0f / float(exposureSide), 1.0f / float(exposureSide));
    held.measureDrawnWith = exposure_;
    if (!latestMeasure_)
        publishTint(0);
    else
        adapt(latestMeasure_->photopic, latestMeasure_->scotopic, hostDeltaTime());
    return withGlow;
}

void SceneEffectHDR::adapt(float photopic, float scotopic, float dt) {
    if (dt > 0 && std::isfinite(photopic) && std::isfinite(scotopic)) {
        const Hdr::AdaptedScales target =
            Hdr::adaptedScales(photopic, scotopic, displayMax_ * displayFactor_, displayMax_);
        float coneState = coneState_, conePrev = conePrev_, rodState = rodState_, rodPrev = rodPrev_;
        // The first measure is taken at once: lagging from the start exposure would show the
        // first frames far too bright or too dark.
        if (!measured_) {
            coneState = conePrev = target.cone;
            rodState = rodPrev = target.rod;
        }
        const float nextCone = Hdr::lagStep(target.cone, conePrev, coneState, coneTime_, dt);
        const float nextRod = Hdr::lagStep(target.rod, rodPrev, rodState, rodTime_, dt);
        const float exposure = nextCone + target.mesopic * nextRod;
        if (std::isfinite(exposure) && exposure > 0) {
            coneState_ = nextCone;
            rodState_ = nextRod;
            conePrev_ = target.cone;
            rodPrev_ = target.rod;
            exposure_ = exposure;
            measured_ = true;
            publishTint(target.mesopic * rodState_ / exposure_);
            return;
        }
    }
    const float k = Hdr::mesopicWeight(scotopic, displayMax_);
    publishTint(std::isfinite(k) ? k * rodState_ / exposure_ : 0);
}

bool SceneEffectHDR::buildGlow(IResTexture& source, bool firstLevelDrawn) {
    HdrResources& held = resources();
    if (!complete(held.glowA) || !held.glowB0 || !held.smallAcross || !held.smallBlurred ||
        !held.glowAvg4_0 || !held.glowAvg2_1 || !held.glowBlur || !held.glowBlurSum)
        return false;
    // Without a technique the pass is skipped: the measure's first pass may have drawn the level.
    Tech* const firstLevel = firstLevelDrawn ? nullptr : held.glowAvg4_0.get();
    pass(firstLevel, "tRT", source, *held.glowA[0], 1.0f / float(source.getWidth()),
         1.0f / float(source.getHeight()));
    for (size_t level = 1; level < levels; ++level) {
        const float scale = float(1 << (level - 1));
        pass(held.glowAvg2_1.get(), "tRT", *held.glowA[level - 1], *held.glowA[level],
             scale / glowBaseWidth, scale / glowBaseHeight);
    }
    blurSmallLevels();
    blurAndSumFirstLevel();
    return true;
}

// Levels 1..4 blurred across into their places, then down into the same places of the other
// target; a tap of the second pass stays within its level's texel centres, as the sampler's
// clamp keeps it within a texture of the level's own.
void SceneEffectHDR::blurSmallLevels() {
    HdrResources& held = resources();
    RENDER& render = *RENDER::instance();
    Tech& technique = *held.glowBlur;
    setTapClamp(technique, noTapClamp);
    render.pushRenderTarget(held.smallAcross, 0);
    for (size_t level = 1; level < levels; ++level) {
        IResTexture& source = *held.glowA[level];
        useKernel(technique, source.getWidth(), source.getHeight());
        technique.setTexture("tRT", &source);
        technique.setVector3("texStep", {1.0f / float(source.getWidth()), 0, 0});
        drawQuad(technique, smallLevelPixels(level));
    }
    render.popRenderTarget();
    render.pushRenderTarget(held.smallBlurred, 0);
    technique.setTexture("tRT", held.smallAcross.get());
    technique.setVector3("texStep", {0, 1.0f / smallLevelsHeight, 0});
    const float halfX = 0.5f / smallLevelsWidth, halfY = 0.5f / smallLevelsHeight;
    for (size_t level = 1; level < levels; ++level) {
        const auto [width, height] = glowSizes[level - 1];
        useKernel(technique, width, height);
        const Rect place = smallLevelPlace(level);
        setTapClamp(technique, {place.left + halfX, place.top + halfY, place.right - halfX,
                                place.bottom - halfY});
        drawQuad(technique, smallLevelPixels(level), place);
    }
    render.popRenderTarget();
    technique.setTexture("tRT", nullptr);
}

// The first level's vertical pass also sums the smaller levels into it, so that the sum takes
// no pass of its own.
void SceneEffectHDR::blurAndSumFirstLevel() {
    HdrResources& held = resources();
    IResTexture& a = *held.glowA[0];
    IResTexture& b = *held.glowB0;
    const int32_t width = a.getWidth(), height = a.getHeight();
    useKernel(*held.glowBlur, width, height);
    setTapClamp(*held.glowBlur, noTapClamp);
    pass(held.glowBlur.get(), "tRT", a, b, 1.0f / float(width), 0);
    Tech& technique = *held.glowBlurSum;
    useKernel(technique, width, height);
    setTapClamp(technique, noTapClamp);
    technique.setTexture("tGlowSmall", held.smallBlurred.get());
    setRegister(technique, "smallTexel", {1 / smallLevelsWidth, 1 / smallLevelsHeight, 0, 0});
    for (size_t level = 1; level < levels; ++level) {
        const Rect place = smallLevelPlace(level);
        setRegister(technique, "glowPlace" + std::to_string(level + 1),
                    {place.left, place.top, place.right - place.left, place.bottom - place.top});
    }
    pass(&technique, "tRT", b, a, 0, 1.0f / float(height));
    technique.setTexture("tGlowSmall", nullptr);
}

// The blur kernel and the half-texel offset to texel centres of a level of that size.
void SceneEffectHDR::useKernel(Tech& technique, int32_t width, int32_t height) const {
    for (size_t k = 0; k < kernel_.weights.size(); ++k) {
        technique.setFloat("weight" + std::to_string(k), kernel_.weights[k]);
        technique.setFloat("offset" + std::to_string(k), kernel_.offsets[k]);
    }
    technique.setVector3("texOffs", {0.5f / float(width), 0.5f / float(height), 0});
}

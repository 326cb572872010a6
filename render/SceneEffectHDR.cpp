#include "render/SceneEffectHDR.h"

#include "core/base/Name.h"
#include "core/entity/EntityHost.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/ReadBackRing.h"
#include "render/TextureFormats.h"

#include <algorithm>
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
// Levels 1..4 lie side by side in shared targets: each pass is a trip through the rasteriser's
// threads, however few its pixels, and one pass then draws several levels. The software rasteriser
// shades each 64 x 64 tile of a target on one thread: level 2, drawn with 25 taps a texel, straddles
// four tiles, beside level 1 on the left, with levels 3 and 4 above it.
constexpr std::array<std::array<float, 2>, 4> smallLevelCorners{
    {{0, 0}, {160, 40}, {128, 0}, {176, 0}}};
constexpr float smallLevelsWidth = 240, smallLevelsHeight = 96;
// The glow pyramid's first level counts as this size whatever the display.
constexpr float glowBaseWidth = 256, glowBaseHeight = 192;
// Before its first measure the eye counts as adapted to a daylit street as the middle of the view
// measures it (cd/m², the unit of the scenes' lights), so that the first frame is drawn near the
// exposure the measure then confirms.
constexpr float startLuminance = 160;
// A new scene is measured this many times at most before a frame is shown, until the exposure
// moves by no more than this share; so are the first frames after it, as the view may come only a
// frame after the scene (a camera placed late).
constexpr int32_t meterings = 4;
constexpr float meteringTolerance = 0.03f;
constexpr int32_t meteredFrames = 3;

struct HdrResources {
    std::array<Base::RCRef<IResTexture>, SceneEffectHDR::exposureLevels> exposure;
    // Each level's texture: levels 1 and 2 share one, 3 and 4 another, each level at its place of
    // the small levels' layout.
    std::array<Base::RCRef<IResTexture>, SceneEffectHDR::levels> glowA;
    // Every level blurred across: the first on the left, the small levels beside it.
    Base::RCRef<IResTexture> across;
    // Levels 1..4 blurred both ways.
    Base::RCRef<IResTexture> smallBlurred;
    // The 1 x 1 exposure target's copies, each with the exposure its scene was drawn with.
    std::unique_ptr<ReadBackRing> measures;
    // The exposure of the scene the 1 x 1 target measures; none when it holds no measure of the
    // scene now shown.
    std::optional<float> measureDrawnWith;
    // The measure's first level and the glow's in one pass.
    Base::RCRef<Tech> exposeGlowAvg4_0;
    Base::RCRef<Tech> exposeScr, exposeAvg4_0, exposeAvg4_1, exposeAvgAll;
    Base::RCRef<Tech> glowScr, glowAvg4_0, glowAvg2_1, glowAvgTwice, glowBlur, glowBlurSum;
};

HdrResources& resources() {
    static HdrResources held;
    return held;
}

using Rect = SceneEffectHDR::Rect;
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
    const auto [left, top] = smallLevelCorners[level - 1];
    const auto [width, height] = glowSizes[level - 1];
    return {left, top, left + float(width), top + float(height)};
}

Rect smallLevelPlace(size_t level) {
    const Rect pixels = smallLevelPixels(level);
    return {pixels.left / smallLevelsWidth, pixels.top / smallLevelsHeight,
            pixels.right / smallLevelsWidth, pixels.bottom / smallLevelsHeight};
}

// Where a level lies in the target of the blur across: the first level on the left, the small
// levels beside it.
Rect acrossPixels(size_t level, const IResTexture& first) {
    const float firstWidth = float(first.getWidth());
    if (level == 0) return {0, 0, firstWidth, float(first.getHeight())};
    const Rect small = smallLevelPixels(level);
    return {firstWidth + small.left, small.top, firstWidth + small.right, small.bottom};
}

Rect placeIn(const Rect& pixels, const IResTexture& texture) {
    const float width = float(texture.getWidth()), height = float(texture.getHeight());
    return {pixels.left / width, pixels.top / height, pixels.right / width, pixels.bottom / height};
}

// A four-float value lands in its register as a colour does, alpha last.
void setRegister(Tech& technique, const std::string& name, const std::array<float, 4>& xyzw) {
    technique.setVector4(name, xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
}

void setTapClamp(Tech& technique, const std::array<float, 4>& range) {
    setRegister(technique, "texClamp", range);
}

// Taps of a level that shares its texture stay within its texel centres, as the sampler's clamp
// keeps them within a texture of the level's own.
std::array<float, 4> tapClamp(const SceneEffectHDR::GlowLevel& level) {
    const Rect& place = level.place;
    if (place.left == 0 && place.top == 0 && place.right == 1 && place.bottom == 1)
        return noTapClamp;
    const float halfX = 0.5f / float(level.texture->getWidth());
    const float halfY = 0.5f / float(level.texture->getHeight());
    return {place.left + halfX, place.top + halfY, place.right - halfX, place.bottom - halfY};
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
    meteringsLeft_ = meterings;
    meteredFramesLeft_ = meteredFrames;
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
    render.createTexture(held.across, width + int32_t(smallLevelsWidth),
                         std::max(height, int32_t(smallLevelsHeight)), 1, 1, glowFormat, flatKind,
                         true);
    render.createTexture(held.smallBlurred, int32_t(smallLevelsWidth), int32_t(smallLevelsHeight),
                         1, 1, glowFormat, flatKind, true);
    render.createTexture(held.exposure[1], exposureSide, exposureSide, 1, 1, halfPairFormat,
                         flatKind, true);
    render.createTexture(held.exposure[2], 1, 1, 1, 1, halfPairFormat, flatKind, true);
    for (size_t level = 1; level < levels; level += 2) {
        render.createTexture(held.glowA[level], int32_t(smallLevelsWidth),
                             int32_t(smallLevelsHeight), 1, 1, glowFormat, flatKind, true);
        held.glowA[level + 1] = held.glowA[level];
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
        {&held.glowAvgTwice, "glowAvgTwice"},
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

SceneEffectHDR::GlowLevel SceneEffectHDR::glowTarget(int32_t level) {
    if (level < 0 || level >= levels) return {};
    IResTexture* texture = resources().glowA[size_t(level)].get();
    if (level == 0 || !texture) return {texture};
    return {texture, smallLevelPlace(size_t(level))};
}

SceneEffectHDR::GlowLevel SceneEffectHDR::glowBlurTarget(int32_t level) {
    const HdrResources& held = resources();
    if (level < 0 || level >= levels || !held.across || !held.glowA[0]) return {};
    return {held.across.get(),
            placeIn(acrossPixels(size_t(level), *held.glowA[0]), *held.across)};
}

SceneEffectHDR::GlowLevel SceneEffectHDR::glowBlurredTarget(int32_t level) {
    const HdrResources& held = resources();
    if (level == 0) return {held.glowA[0].get()};
    if (level < 0 || level >= levels || !held.smallBlurred) return {};
    return {held.smallBlurred.get(), smallLevelPlace(size_t(level))};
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
    if (meteredFramesLeft_ > 0) --meteredFramesLeft_;
    meteringsLeft_ = meteredFramesLeft_ > 0 ? meterings : 0;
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
    measure(source, withGlow ? held.glowA[0].get() : nullptr);
    held.measureDrawnWith = exposure_;
    if (!latestMeasure_)
        publishTint(0);
    else
        adapt(latestMeasure_->photopic, latestMeasure_->scotopic, hostDeltaTime());
    return withGlow;
}

void SceneEffectHDR::measure(IResTexture& source, IResTexture* glowFirstLevel) {
    HdrResources& held = resources();
    const float sourceStepX = 1.0f / float(source.getWidth());
    const float sourceStepY = 1.0f / float(source.getHeight());
    if (glowFirstLevel)
        pass(held.exposeGlowAvg4_0.get(), "tRT", source, *held.exposure[0], sourceStepX, sourceStepY,
             glowFirstLevel);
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
}

// A new scene's first frame is shown at its own exposure: its measure is read back at once (a
// wait for the frame's draws, once a cut), and the scene is drawn again at the exposure it gives.
// A scene drawn far too bright clips, and so measures darker than it is: it is measured again at
// the new exposure until two agree.
bool SceneEffectHDR::meter(const Base::RCRef<IResTexture>& source) {
    if (meteringsLeft_ == 0) return false;
    --meteringsLeft_;
    HdrResources& held = resources();
    if (!source || !adaptive_ || !measurable(held)) {
        meteringsLeft_ = 0;
        return false;
    }
    measure(*source, nullptr);
    IResTexture& last = *held.exposure[exposureLevels - 1];
    int32_t pitch = 0, slicePitch = 0;
    const void* texel = last.lock(0, 0, pitch, slicePitch);
    if (!texel) {
        meteringsLeft_ = 0;
        return false;
    }
    std::array<uint16_t, 2> halves{};
    std::memcpy(halves.data(), texel, sizeof halves);
    last.unlock(0, 0);
    const float drawnWith = exposure_;
    latestMeasure_ = {Hdr::halfToFloat(halves[0]) / drawnWith,
                      Hdr::halfToFloat(halves[1]) / drawnWith};
    settleAt(latestMeasure_->photopic, latestMeasure_->scotopic);
    RENDER::instance()->setGlobalFloat(Base::Name("hdrScale"), exposure_);
    const bool drawAgain = std::fabs(exposure_ - drawnWith) > meteringTolerance * drawnWith;
    if (!drawAgain) meteringsLeft_ = 0;
    return drawAgain;
}

void SceneEffectHDR::settleAt(float photopic, float scotopic) {
    if (!std::isfinite(photopic) || !std::isfinite(scotopic)) return;
    const Hdr::AdaptedScales target =
        Hdr::adaptedScales(photopic, scotopic, displayMax_ * displayFactor_, displayMax_);
    const float exposure = target.exposure();
    if (!std::isfinite(exposure) || !(exposure > 0)) return;
    coneState_ = conePrev_ = target.cone;
    rodState_ = rodPrev_ = target.rod;
    exposure_ = exposure;
    measured_ = true;
}

void SceneEffectHDR::adapt(float photopic, float scotopic, float dt) {
    if (dt > 0 && std::isfinite(photopic) && std::isfinite(scotopic)) {
        // The first measure is taken at once: lagging from the start exposure would show the
        // first frames far too bright or too dark.
        if (!measured_) settleAt(photopic, scotopic);
        const Hdr::AdaptedScales target =
            Hdr::adaptedScales(photopic, scotopic, displayMax_ * displayFactor_, displayMax_);
        const float nextCone = Hdr::lagStep(target.cone, conePrev_, coneState_, coneTime_, dt);
        const float nextRod = Hdr::lagStep(target.rod, rodPrev_, rodState_, rodTime_, dt);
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
    if (!complete(held.glowA) || !held.across || !held.smallBlurred || !held.glowAvg4_0 ||
        !held.glowAvg2_1 || !held.glowAvgTwice || !held.glowBlur || !held.glowBlurSum)
        return false;
    // The measure's first pass may have drawn the level already.
    if (!firstLevelDrawn)
        pass(held.glowAvg4_0.get(), "tRT", source, *held.glowA[0], 1.0f / float(source.getWidth()),
             1.0f / float(source.getHeight()));
    buildPyramid();
    blurAcross();
    blurSmallLevelsDown();
    blurAndSumFirstLevel();
    return true;
}

// Each pass draws two levels from the one before the first of them: that one with four taps, and
// the next straight from the same source through the means of the level between, so that the four
// levels take two passes, each waiting for the one before, instead of four.
void SceneEffectHDR::buildPyramid() {
    HdrResources& held = resources();
    RENDER& render = *RENDER::instance();
    for (size_t level = 1; level < levels; level += 2) {
        const GlowLevel from = glowTarget(int32_t(level - 1));
        // A texel of the source level; the first level counts as 256 x 192 whatever its size.
        const float stepX = level == 1 ? 1 / glowBaseWidth : 1 / smallLevelsWidth;
        const float stepY = level == 1 ? 1 / glowBaseHeight : 1 / smallLevelsHeight;
        render.pushRenderTarget(held.glowA[level], 0);
        for (const auto& [technique, drawn] :
             {std::pair{held.glowAvg2_1.get(), level}, {held.glowAvgTwice.get(), level + 1}}) {
            technique->setTexture("tRT", from.texture);
            technique->setVector3("texStep", {stepX, stepY, 0});
            setTapClamp(*technique, tapClamp(from));
            drawQuad(*technique, smallLevelPixels(drawn), from.place);
            technique->setTexture("tRT", nullptr);
        }
        render.popRenderTarget();
    }
}

// Every level blurred across in one pass into its place of one target, each level's taps kept
// within its own place.
void SceneEffectHDR::blurAcross() {
    HdrResources& held = resources();
    RENDER& render = *RENDER::instance();
    Tech& technique = *held.glowBlur;
    render.pushRenderTarget(held.across, 0);
    for (size_t level = 0; level < levels; ++level) {
        const GlowLevel from = glowTarget(int32_t(level));
        const Rect pixels = acrossPixels(level, *held.glowA[0]);
        useKernel(technique, int32_t(pixels.right - pixels.left),
                  int32_t(pixels.bottom - pixels.top));
        technique.setTexture("tRT", from.texture);
        technique.setVector3("texStep", {1.0f / float(from.texture->getWidth()), 0, 0});
        setTapClamp(technique, tapClamp(from));
        drawQuad(technique, pixels, from.place);
    }
    render.popRenderTarget();
    technique.setTexture("tRT", nullptr);
}

// Levels 1..4 blurred down from their places in the target of the blur across into the same
// places of their own target.
void SceneEffectHDR::blurSmallLevelsDown() {
    HdrResources& held = resources();
    RENDER& render = *RENDER::instance();
    Tech& technique = *held.glowBlur;
    render.pushRenderTarget(held.smallBlurred, 0);
    technique.setTexture("tRT", held.across.get());
    technique.setVector3("texStep", {0, 1.0f / float(held.across->getHeight()), 0});
    for (size_t level = 1; level < levels; ++level) {
        const auto [width, height] = glowSizes[level - 1];
        useKernel(technique, width, height);
        const GlowLevel from = glowBlurTarget(int32_t(level));
        setTapClamp(technique, tapClamp(from));
        drawQuad(technique, smallLevelPixels(level), from.place);
    }
    render.popRenderTarget();
    technique.setTexture("tRT", nullptr);
}

// The first level's vertical pass also sums the smaller levels into it, so that the sum takes
// no pass of its own.
void SceneEffectHDR::blurAndSumFirstLevel() {
    HdrResources& held = resources();
    RENDER& render = *RENDER::instance();
    IResTexture& first = *held.glowA[0];
    const int32_t width = first.getWidth(), height = first.getHeight();
    const GlowLevel from = glowBlurTarget(0);
    Tech& technique = *held.glowBlurSum;
    useKernel(technique, width, height);
    setTapClamp(technique, tapClamp(from));
    technique.setTexture("tGlowSmall", held.smallBlurred.get());
    setRegister(technique, "smallTexel", {1 / smallLevelsWidth, 1 / smallLevelsHeight, 0, 0});
    // The first level lies at the origin of its texture: a small level's place is scaled to its
    // texture coordinates.
    const float firstWidth = from.place.right, firstHeight = from.place.bottom;
    for (size_t level = 1; level < levels; ++level) {
        const Rect place = smallLevelPlace(level);
        setRegister(technique, "glowPlace" + std::to_string(level + 1),
                    {place.left, place.top, (place.right - place.left) / firstWidth,
                     (place.bottom - place.top) / firstHeight});
    }
    render.pushRenderTarget(held.glowA[0], 0);
    technique.setTexture("tRT", from.texture);
    technique.setVector3("texStep", {0, 1.0f / float(from.texture->getHeight()), 0});
    drawQuad(technique, {0, 0, float(width), float(height)}, from.place);
    render.popRenderTarget();
    technique.setTexture("tRT", nullptr);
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

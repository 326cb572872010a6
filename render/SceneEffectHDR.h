#pragma once

#include "render/HdrAdaptation.h"
#include "render/ISceneEffectHDR.h"
#include "render/IResTexture.h"

#include <optional>

class Tech;

// Measures the scene's adaptation luminance, models the eye's adaptation to publish the next
// frame's "hdrScale" and "hdrScaleClr", and with glow composites a blurred pyramid of the bright
// scene over it.
class SceneEffectHDR final : public ISceneEffectHDR {
    BASE_OBJECT(SceneEffectHDR)
public:
    static constexpr int32_t levels = 5;
    // The measure: a quarter of the display, 64 x 64, then the one texel read back.
    static constexpr int32_t exposureLevels = 3;

    // Starts at the exposure of a daylit street and publishes it as "hdrScale".
    SceneEffectHDR();

    // The process-wide targets and techniques (shader model 2 only).
    static void initialize();
    static void terminate();
    static void bindScript(Base::ClassBinder<SceneEffectHDR>& binder);
    // Null when not made.
    static IResTexture* exposureTarget(int32_t level);
    struct Rect {
        float left, top, right, bottom;
    };
    // Where a glow level lies: its texture, shared with other levels side by side, and its place
    // there in texture coordinates. No texture when not made.
    struct GlowLevel {
        IResTexture* texture = nullptr;
        Rect place{0, 0, 1, 1};
    };
    // A level of the glow pyramid; the level blurred across; blurred both ways (the first level
    // then also holds the others summed into it).
    static GlowLevel glowTarget(int32_t level);
    static GlowLevel glowBlurTarget(int32_t level);
    static GlowLevel glowBlurredTarget(int32_t level);

    Base::RCRef<Base::Object> clone() const override { return new SceneEffectHDR(*this); }

    void render(const Base::RCRef<IResTexture>& source) override;
    // In the first frames after a restart: measures the scene at once, waiting for its draws, and
    // takes the exposure the eye settles at in it. True while that exposure is off the one the
    // scene was drawn with by more than the metering tolerance, a few times a frame at most.
    bool meter(const Base::RCRef<IResTexture>& source) override;
    void enable(bool on) override { setGlow(on); }

    void setDisplayFactor(float factor) override { displayFactor_ = factor; }
    void setConeTime(float seconds) override { coneTime_ = seconds; }
    void setRodTime(float seconds) override { rodTime_ = seconds; }
    float getDisplayFactor() const override { return displayFactor_; }
    float getConeTime() const override { return coneTime_; }
    float getRodTime() const override { return rodTime_; }
    void setExposure(float exposure) override { exposure_ = exposure; }
    float getExposure() const override { return exposure_; }
    void setGlow(bool on) override { glow_ = on; }
    bool getGlow() const override { return glow_; }
    void setAdaptive(bool on) override;
    bool getAdaptive() const override { return adaptive_; }
    void restartAdaptation() override;

    // One adaptation step from the measured photopic and scotopic luminance (already divided by
    // the exposure the scene was drawn with) over the frame time; publishes "hdrScaleClr". A
    // frame time of 0 or less, or a measure that is not finite, keeps the previous exposure. The
    // first measure of the effect is taken at once, the later ones through the filters.
    void adapt(float photopic, float scotopic, float dt);
    const Hdr::BlurKernel& kernel() const { return kernel_; }
    float coneState() const { return coneState_; }
    float rodState() const { return rodState_; }

private:
    // True when it drew the glow's first level too, in its own first pass.
    bool downsample(IResTexture& source);
    // The measure's passes from the scene to the 1 x 1 target; with the glow's first level too
    // when one is given.
    void measure(IResTexture& source, IResTexture* glowFirstLevel);
    // The filters at the state a long stay at that measure brings them to.
    void settleAt(float photopic, float scotopic);
    // False when the pyramid could not be built.
    bool buildGlow(IResTexture& source, bool firstLevelDrawn);
    void buildPyramid();
    void blurAcross();
    void blurSmallLevelsDown();
    void blurAndSumFirstLevel();
    void useKernel(Tech& technique, int32_t width, int32_t height) const;
    void publishTint(float q) const;

    bool glow_ = true;
    bool adaptive_ = true;
    float displayMax_ = 100.0f;
    float displayFactor_ = 0.3f;
    float coneTime_ = 0.1f;
    float rodTime_ = 0.4f;
    float exposure_;
    float coneState_;
    float rodState_ = 0;
    float conePrev_;
    float rodPrev_ = 0;
    bool measured_ = false;
    // Meterings still to run before the next frame is shown, and frames still to meter.
    int32_t meteringsLeft_ = 0;
    int32_t meteredFramesLeft_ = 0;
    struct Measure {
        float photopic, scotopic;
    };
    // The scene's luminance as last read back, already divided by the exposure it was drawn with.
    std::optional<Measure> latestMeasure_;
    Hdr::BlurKernel kernel_;
};

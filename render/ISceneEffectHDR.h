#pragma once

#include "render/ISceneEffect.h"

// The exposure and glow effect as the settings and the game reach it.
class ISceneEffectHDR : public ISceneEffect {
    BASE_OBJECT(ISceneEffectHDR)
public:
    virtual void setDisplayFactor(float factor) = 0;
    virtual void setConeTime(float seconds) = 0;
    virtual void setRodTime(float seconds) = 0;
    virtual float getDisplayFactor() const = 0;
    virtual float getConeTime() const = 0;
    virtual float getRodTime() const = 0;
    virtual void setExposure(float exposure) = 0;
    virtual float getExposure() const = 0;
    virtual void setGlow(bool on) = 0;
    virtual bool getGlow() const = 0;
    // Switching it on restarts both adaptation filters from the current exposure.
    virtual void setAdaptive(bool on) = 0;
    virtual bool getAdaptive() const = 0;
    // After a cut to another scene: the exposure starts again where the effect started, and the
    // new scene's first frame is measured before it is shown, its exposure taken at once rather
    // than adapted to from the old scene's.
    virtual void restartAdaptation() = 0;
};

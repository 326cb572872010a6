#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Object.h"

class IResTexture;

// A post effect of the scene manager's chain: it renders from the texture the scene (or the
// previous effect) was drawn into, to whatever target is current.
class ISceneEffect : public Base::Object {
    BASE_OBJECT(ISceneEffect)
public:
    virtual void render(const Base::RCRef<IResTexture>& source) = 0;
    // Switches the effect's optional part (the glow) on or off.
    virtual void enable(bool on) = 0;
    // Called with the scene drawn into source before the effects render it: true when the scene
    // is to be drawn again before it is shown (the first frame of a new scene, at the exposure
    // just measured from it).
    virtual bool meter(const Base::RCRef<IResTexture>& /*source*/) { return false; }
};

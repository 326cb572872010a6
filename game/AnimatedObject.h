#pragma once

#include "core/base/Vector3.h"
#include "game/SimpleObj.h"

#include <string>

class ResAnimR;

// A placed model that plays named clips of its animation, optionally carried along by the clip's
// root motion. Its owner sets the step per update; at 0 it stands still.
class AnimatedObject : public SimpleObj {
    BASE_OBJECT(AnimatedObject)
public:
    Base::RCRef<Base::Object> clone() const override { return new AnimatedObject; }
    void execute() override;
    // "res" also finds the model's animation: that of its last node, in pre-order, carrying one.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void setLod(int32_t level) override;

    // Starts the clip unless it is the one playing; param is kept for the owner.
    void playAnimation(const std::string& name, bool oneShot, float param, bool rootMotion);
    // One step of the clip at the high detail level; a one-shot clip finishes after its length.
    void updateAnimation();

    Base::RCRef<ResAnimR> animPlayer;
    Vector3 prevRoot;
    std::string animName;
    float elapsed = 0;
    float animParam = 0;
    float step = 0;
    bool paused = false;
    bool finished = false;
    bool oneShot = false;
    bool culled = false;
    bool rootMotion = false;

private:
    void applyRootMotion();
};

/*
 * Plays a named clip on a placed model. playAnimation resets the clip's state, and execute then
 * advances it by step through updateAnimation. With root motion on, the root's horizontal travel
 * is taken out of the clip and added to the object's own transform.
 */
#include "game/AnimatedObject.h"

#include "scene/ANIMATION.h"

#include <cmath>

// Registered before its base, which it names through its static record.
BASE_REGISTER_CLASS(AnimatedObject, "AnimatedObject", SimpleObj)

namespace {

// A root step this long is a loop wrapping back to its start, not motion.
constexpr float wrapStep = 1.0f;
constexpr int32_t rootObject = 0;

}  // namespace

void AnimatedObject::init(aistream& in, const Base::Name& parameter, int32_t reason) {
    SimpleObj::init(in, parameter, reason);
    static const Base::Name res("res");
    if (parameter != res) return;
    // Cleared first, so a missing or unanimated model does not keep the player of an earlier init.
    animPlayer = nullptr;
    const Base::RCRef<Node::ITransform> model = node();
    if (!model) return;
    int32_t position = 0;
    while (const Base::RCRef<Node::ITransform> each = model->findNext(position, -1))
        if (Base::RCRef<ResAnimR> animation = each->getAnim()) animPlayer = animation;
}

void AnimatedObject::setLod(int32_t level) {
    SimpleObj::setLod(level);
    culled = level > 0;
}

void AnimatedObject::execute() {
    SimpleObj::execute();
    if (!culled && !paused && !finished) updateAnimation();
}

void AnimatedObject::playAnimation(const std::string& name, bool oneShotClip, float param,
                                   bool withRootMotion) {
    // A finished one-shot keeps its name too, so asking for it again does not restart it.
    if (name == animName) return;
    animParam = param;
    animName = name;
    oneShot = oneShotClip;
    rootMotion = withRootMotion;
    elapsed = 0;
    paused = finished = false;
    prevRoot = Vector3{0, 0, 0};
    if (animPlayer) animPlayer->animation->play(name);
    updateAnimation();
}

void AnimatedObject::updateAnimation() {
    if (!animPlayer) return;
    IAnim& animation = *animPlayer->animation;
    elapsed += step;
    if (oneShot) {
        bool found = false;
        const IAnim::Clip& clip = animation.getClip(animName, found);
        // A one-shot of length 2 finishes once elapsed passes 2; returning here skips the advance,
        // so the pose of the step before stays.
        if (elapsed > clip.end - clip.start) {
            finished = true;
            return;
        }
    }
    if (lod != 0) return;
    animation.advance(step);
    animation.evaluate();
    if (rootMotion) applyRootMotion();
    animation.updateMatrices();
}

void AnimatedObject::applyRootMotion() {
    IAnim& animation = *animPlayer->animation;
    ::Transform root = animation.getObjectTransform(rootObject);
    const Vector3 r = root.translation;
    const float dx = r.x - prevRoot.x;
    const float dz = r.z - prevRoot.z;
    ::Transform moved = transform;
    // A root jumping from x 3.9 back to 0 gives dx -3.9, so the object stays put, yet prevRoot
    // still becomes 0 and the next step measures from there. Shorter travel follows the object's
    // own x and z axes, matrix rows 0 and 2.
    if (std::fabs(dx) < wrapStep && std::fabs(dz) < wrapStep)
        moved.translation =
            moved.translation + transform.matrix.row(0) * dx + transform.matrix.row(2) * dz;
    prevRoot = r;
    setTransform(moved);
    // The model stays on the object: the motion now lives in the object's transform.
    root.translation.x = 0;
    root.translation.z = 0;
    animation.setObjectTransform(rootObject, root);
}

/*
 * Keeps a node's placement, and steps, measures and picks through its children. local_ is the
 * stored truth and world_ a cache guarded by worldValid_: a change to local_ clears the flag
 * through the subtree, and getTransform rebuilds on demand from the parent's world transform.
 * execute runs from parent to child, so an animated child builds on a parent already stepped.
 * Children are held as handles, and nodeOf gives null for one that no longer leads to a live node,
 * which the loops skip.
 */
#include "scene/Transform.h"

#include "core/base/Errors.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "scene/ANIMATION.h"
#include "scene/SphereQuery.h"

BASE_REGISTER_CLASS(Node::Transform, "Transform", Node::ITransform)

namespace Node {

namespace {

constexpr size_t maxTextBytes = 255;

IAnim* animationOf(const Base::RCRef<ResAnimR>& resource) {
    return resource ? resource->animation.get() : nullptr;
}

// The setters call this before they assign, so a text of 256 bytes throws and leaves the old one
// in place.
void checkText(const std::string& text, const char* what) {
    if (text.size() > maxTextBytes)
        throw Base::Errors::Simple(Base::formatString(
            "A node's %s holds at most 255 bytes: \"%.32s...\" has %zu", what, text.c_str(),
            text.size()));
}

}  // namespace

Transform::~Transform() {
    // A child can outlive this node through other references, and its parent_ is a plain pointer
    // that must not be left pointing here.
    dropChildren();
}

void Transform::execute() {
    // A node hidden by its animation does not step its children either.
    if (!animObject_.empty() && !pullAnimation()) return;
    for (size_t i = 0; i < children_.size(); ++i)
        if (ITransform* child = nodeOf(children_[i].get())) child->execute();
}

Transform::AnimatedObject Transform::animatedObject() const {
    if (animObject_.empty()) return {};
    IAnim* animation = animationOf(anim_);
    // The search stops at the nearest animation, the node's own first; if that one lacks the
    // object, no further ancestor is tried.
    for (ITransform* node = parent_; !animation && node; node = node->getParent().get())
        animation = animationOf(node->getAnim());
    if (!animation) return {};
    // An object the animation lacks leaves the node as it is.
    int32_t index = animation->findObject(animObject_);
    return index < 0 ? AnimatedObject{} : AnimatedObject{animation, index};
}

bool Transform::pullAnimation() {
    AnimatedObject object = animatedObject();
    if (!object.animation) return true;
    visible_ = false;
    // Starts at 1 so that a channel which writes nothing leaves the node shown; 0.4 hides it and
    // 0.5 shows it.
    float visibility = 1.0f;
    object.animation->getChannelValue(object.index, "visibility", visibility);
    if (visibility < 0.5f) return false;
    visible_ = true;
    local_ = object.animation->getObjectTransform(object.index);
    const ::Transform world = parentWorld() * local_;
    // invalidateWorld clears this node's flag as well as those below, so world_ and worldValid_
    // are set after it.
    invalidateWorld();
    world_ = world;
    worldValid_ = true;
    return true;
}

void Transform::bindAnim() {
    if (!animName_.empty()) anim_ = ResourceMgr::instance().getAnim(animName_);
}

const ::Transform& Transform::parentWorld() const {
    return parent_ ? parent_->getTransform(SpaceWorld) : ::Transform::identity;
}

void Transform::invalidateWorld() {
    worldValid_ = false;
    for (size_t i = 0; i < children_.size(); ++i)
        if (ITransform* child = nodeOf(children_[i].get())) child->invalidateWorld();
}

void Transform::updateWorld(const ::Transform& parentWorld) {
    world_ = parentWorld * local_;
    worldValid_ = true;
    for (size_t i = 0; i < children_.size(); ++i)
        if (ITransform* child = nodeOf(children_[i].get())) child->updateWorld(world_);
}

const Vector3& Transform::getPosition(int32_t space) {
    if (space == SpaceLocal) return local_.translation;
    if (space == SpaceWorld) return getTransform(SpaceWorld).translation;
    return Vector3::zero;
}

void Transform::setPosition(const Vector3& position, int32_t space) {
    if (space == SpaceLocal) {
        local_.translation = position;
        local_.flags |= ::Transform::Translated;
        invalidateWorld();
    } else if (space == SpaceWorld) {
        const ::Transform& above = parentWorld();
        const ::Transform toParent = above.inverse();
        // Row-vector form: under a parent moved by (10, 0, 0) with no rotation or scale, a world
        // position of (12, 0, 0) becomes (2, 0, 0) locally.
        local_.translation = position * toParent.matrix + toParent.translation;
        local_.flags |= ::Transform::Translated;
        invalidateWorld();
        world_ = above * local_;
        worldValid_ = true;
    }
}

const ::Transform& Transform::getTransform(int32_t space) {
    if (space == SpaceLocal) return local_;
    if (space != SpaceWorld) return ::Transform::identity;
    if (!worldValid_) {
        world_ = parentWorld() * local_;
        worldValid_ = true;
    }
    return world_;
}

void Transform::setTransform(const ::Transform& transform, int32_t space) {
    if (space == SpaceLocal) {
        local_ = transform;
        invalidateWorld();
    } else if (space == SpaceWorld) {
        // World is parent times local, so local is the parent's inverse times world.
        local_ = parentWorld().inverse() * transform;
        invalidateWorld();
        // Exactly what was given, not the round trip through the parent's inverse.
        world_ = transform;
        worldValid_ = true;
    }
}

void Transform::getBounds(Extents& out, int32_t space, bool withChildren) {
    out = Extents{};
    // The box is built from the children alone, so without them it stays empty.
    if (!withChildren) return;
    bool found = false;
    for (size_t i = 0; i < children_.size(); ++i) {
        ITransform* child = nodeOf(children_[i].get());
        if (!child) continue;
        Extents bounds;
        // A child's parent space is this node's local space, so the boxes can be merged without
        // further conversion.
        child->getBounds(bounds, SpaceParent, withChildren);
        const Vector3& h = bounds.halfExtents;
        // A box with no size on all three axes is left out of the merge; a flat one, with a single
        // zero side, still counts.
        if (h.x == 0 && h.y == 0 && h.z == 0) continue;
        out = found ? Extents::merge(out, bounds) : bounds;
        found = true;
    }
    if (space == SpaceWorld)
        out.applyTransform(getTransform(SpaceWorld) * out.transform);
    else if (space == SpaceParent)
        out.applyTransform(local_ * out.transform);
}

void Transform::setName(const std::string& name) {
    checkText(name, "name");
    name_ = name;
}

void Transform::setTag(const std::string& tag) {
    checkText(tag, "tag");
    tag_ = tag;
}

float Transform::rayPick(const Vector3& from, const Vector3& to) {
    picked_ = nullptr;
    // Returned as it is when no child gives a smaller value. The strict test below keeps the
    // earlier child on a tie: hits of 0.6, 0.3 and 0.3 pick the second.
    float nearest = 2.0f;
    for (size_t i = 0; i < children_.size(); ++i) {
        ITransform* child = nodeOf(children_[i].get());
        if (!child || (child->getKind() != KindTransform && child->getKind() != KindMesh)) continue;
        float hit = child->rayPick(from, to);
        if (hit < nearest) {
            nearest = hit;
            // The child may be a group, so what it picked is taken over, not the child itself.
            Base::RCRef<ITransform> found = child->getPicked();
            picked_ = found ? found->handle() : nullptr;
        }
    }
    return nearest;
}

bool Transform::querySphere(SphereQuery& query) {
    picked_ = nullptr;
    for (size_t i = 0; i < children_.size(); ++i) {
        ITransform* child = nodeOf(children_[i].get());
        if (!child) continue;
        if (child->getKind() == KindMesh) {
            child->querySphere(query);
            picked_ = children_[i];
        } else if (child->getKind() == KindTransform) {
            child->querySphere(query);
            if (Base::RCRef<ITransform> found = child->getPicked()) picked_ = found->handle();
        }
    }
    return false;
}

Base::RCRef<ITransform> Transform::getPicked() const {
    return nodeOf(picked_.get());
}

void Transform::setFlags(uint32_t bits, uint32_t mask, bool recursive) {
    // The mask's bits are cleared before the new ones are added: flags 0110 with mask 0011 and
    // bits 0001 give 0101.
    flags_ = (flags_ & ~mask) | bits;
    if (!recursive) return;
    for (size_t i = 0; i < children_.size(); ++i)
        if (ITransform* child = nodeOf(children_[i].get())) child->setFlags(bits, mask, recursive);
}

ITransform* nodeOf(const HEntity* handle) {
    return handle ? dynamic_cast<ITransform*>(handle->entity()) : nullptr;
}

}  // namespace Node

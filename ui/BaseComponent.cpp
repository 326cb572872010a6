/*
 * Keeps the widget tree: ownership, positions relative to the parent, hit testing, drawing and
 * activation. The order of children_ is the stacking order, since drawTree goes from first to last
 * and hitTest from last to first. Setters only mark the geometry stale, and the next drawTree of a
 * visible component rebuilds it. A child taken out with removeChild is not deleted, so the caller
 * then owns it.
 */
#include "ui/BaseComponent.h"

#include "core/base/Errors.h"
#include "ui/GUIManager.h"

#include <algorithm>
#include <cstdio>

namespace GUI {

BaseComponent::~BaseComponent() {
    // No manager may keep pointing into the subtree once it starts to go.
    GUIManager::forgetSubtree(this, true);
    // The destructor of each child makes this same call on its parent, which shrinks children_ and
    // so ends the loop below.
    if (parent_) parent_->removeChild(this);
    while (!children_.empty()) delete children_.back();
}

void BaseComponent::update(float dt) {
    // An index still works if a child's update changes the list, where an iterator could dangle.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->update(dt);
}

std::string BaseComponent::dumpLine() const {
    char line[512];
    // A long name is cut so that the line fits the buffer.
    std::snprintf(line, sizeof(line), "name: [%s] pos(%g,%g) size(%g,%g)", name_.c_str(),
                  double(x_), double(y_), double(width_), double(height_));
    return line;
}

void BaseComponent::dump(int depth) {
    Base::writeDiagnostic(std::string(size_t(std::max(depth, 0)), '\t') + dumpLine());
    for (BaseComponent* child : children_) child->dump(depth + 1);
}

bool BaseComponent::onMouseEnter() {
    return mouseOverSubscribers.notify({this, true});
}

bool BaseComponent::onMouseLeave() {
    return mouseOverSubscribers.notify({this, false});
}

bool BaseComponent::contains(const BaseComponent* component) const {
    for (; component; component = component->parent_)
        if (component == this) return true;
    return false;
}

bool BaseComponent::addChild(BaseComponent* child) {
    if (!child || child->contains(this)) return false;
    // Adding a child again to its present parent moves it to the end of the list, in front of its
    // siblings.
    if (child->parent_) child->parent_->removeChild(child);
    children_.push_back(child);
    child->parent_ = this;
    child->geometryValid_ = false;
    return true;
}

bool BaseComponent::removeChild(BaseComponent* child) {
    auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) return false;
    GUIManager::forgetSubtree(child, false);
    children_.erase(found);
    child->parent_ = nullptr;
    child->geometryValid_ = false;
    return true;
}

BaseComponent* BaseComponent::findChild(const char* name) const {
    for (BaseComponent* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

BaseComponent* BaseComponent::findActiveChild() const {
    if (!active_) return nullptr;
    for (BaseComponent* child : children_)
        if (child->active_) return child;
    return nullptr;
}

BaseComponent::Point BaseComponent::getAbsolutePosition() const {
    if (!parent_) return {x_, y_};
    // Offsets are summed as they are; scale_ plays no part in the position.
    const Point origin = parent_->getAbsolutePosition();
    return {origin.x + x_, origin.y + y_};
}

float BaseComponent::getAbsoluteScale() const {
    return parent_ ? scale_ * parent_->getAbsoluteScale() : scale_;
}

BaseComponent* BaseComponent::hitTest(Point point) {
    if (!visible_) return nullptr;
    const Point corner = getAbsolutePosition();
    // The edges count as inside. Children are asked only after this test, so a part of a child
    // outside its parent cannot be hit.
    if (point.x < corner.x || point.x > corner.x + width_ || point.y < corner.y ||
        point.y > corner.y + height_)
        return nullptr;
    for (size_t i = children_.size(); i-- > 0;)
        if (BaseComponent* hit = children_[i]->hitTest(point)) return hit;
    return this;
}

void BaseComponent::drawTree(GUIDrawer* drawer) {
    if (!visible_) return;
    if (!geometryValid_) {
        rebuild();
        geometryValid_ = true;
    }
    draw(drawer);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->drawTree(drawer);
}

void BaseComponent::setActive(bool on) {
    // This runs even when the state stays the same: activating an active component again switches
    // off its active child.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->setActive(false);
    if (active_ == on) return;
    geometryValid_ = false;
    if (!on) {
        active_ = false;
        onDeactivate();
        return;
    }
    if (parent_) {
        // The call activates inactive ancestors first and switches off the parent's children; the
        // next line catches a sibling that became active during it.
        parent_->setActive(true);
        if (BaseComponent* sibling = parent_->findActiveChild()) sibling->setActive(false);
    }
    active_ = true;
    onActivate();
    if (bringToFront_) bringToFront();
}

void BaseComponent::bringToFront() {
    if (!parent_) return;
    std::vector<BaseComponent*>& siblings = parent_->children_;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found == siblings.end()) return;
    // Moves this component to the end and keeps the others in order: B in A, B, C, D gives A, C,
    // D, B.
    std::rotate(found, found + 1, siblings.end());
    geometryValid_ = false;
}

void BaseComponent::setPosition(float x, float y) {
    x_ = x;
    y_ = y;
    geometryValid_ = false;
}

void BaseComponent::setSize(float width, float height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    geometryValid_ = false;
    // Called last, so an override already sees the new size and stale geometry.
    onResize();
}

void BaseComponent::setScale(float scale) {
    scale_ = scale;
    geometryValid_ = false;
}

}  // namespace GUI

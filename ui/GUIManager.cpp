/*
 * Routes input into the component tree under root_ and keeps the skin elements by name. init
 * connects the shared control listener to an input map; mouse events then hit-test the root, while
 * keys go to the focused component. Presses, releases and keys travel up through the parents, but
 * hover concerns the component hit alone. forgetSubtree has to run while a subtree still exists,
 * so that no manager keeps a pointer into it. release undoes init and also deletes the root tree.
 */
#include "ui/GUIManager.h"

#include "app/Application.h"
#include "app/InputMap.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "render/IMAGE.h"
#include "ui/GUIManagerControlListener.h"

#include <vector>

namespace GUI {

namespace {

// Function-local, so the list exists before the first manager registers, even a global one.
std::vector<GUIManager*>& liveManagers() {
    static std::vector<GUIManager*> managers;
    return managers;
}

const SkinElement defaultElement;

}  // namespace

GUIManager::GUIManager() {
    liveManagers().push_back(this);
}

GUIManager::~GUIManager() {
    // Runs while this manager is still listed, so forgetSubtree calls made during the deletion
    // still reach it.
    release();
    std::erase(liveManagers(), this);
}

void GUIManager::init() {
    init(Application::instance()->inputMap());
}

void GUIManager::init(InputMap& input) {
    ResourceMgr::instance().getFont("font\\gameFont", true);
    drawer_.init();
    mouseX_ = mouseY_ = 0;
    // Moving to another input map must first detach the listener from the old one, or both would
    // feed it.
    if (input_ && input_ != &input) input_->removeListener(&GUIManagerControlListener::instance());
    input_ = &input;
    GUIManagerControlListener::instance().setManager(this);
    input.addListener(&GUIManagerControlListener::instance());
}

void GUIManager::release() {
    GUIManagerControlListener& listener = GUIManagerControlListener::instance();
    // The listener serves the manager that called init last; an earlier one must not detach its
    // successor.
    if (listener.manager() == this) {
        if (input_) input_->removeListener(&listener);
        listener.setManager(nullptr);
    }
    input_ = nullptr;
    drawer_.release();
    delete root_;
    root_ = nullptr;
    skin_.clear();
}

void GUIManager::forgetSubtree(const BaseComponent* subtree, bool deleted) {
    for (GUIManager* manager : liveManagers()) {
        // Holds the addresses of the members, so that the loop can reset the members themselves.
        for (BaseComponent** held : {&manager->focused_, &manager->hovered_, &manager->pressed_})
            if (subtree->contains(*held)) *held = nullptr;
        if (deleted && subtree->contains(manager->root_)) manager->root_ = nullptr;
    }
}

void GUIManager::loadSkin(aistream& in) {
    const int32_t count = readInt32(in);
    for (int32_t index = 0; index < count; ++index) {
        std::string name;
        SkinElement element;
        try {
            name = readString(in);
            const std::string textureName = readString(in);
            element.x = readFloat(in);
            element.y = readFloat(in);
            element.width = readFloat(in);
            element.height = readFloat(in);
            // Without an image the element is still stored, only with no texture.
            if (Base::RCRef<ResImage> image = ResourceMgr::instance().getImage(textureName, 1))
                if (image->image) element.texture = image->image->getTexture();
        } catch (const Base::Errors::Unknown& error) {
            throw Base::Errors::Simple("GUI skin: element " + std::to_string(index + 1) + " of " +
                                       std::to_string(count) +
                                       (name.empty() ? "" : " (\"" + name + "\")") +
                                       " is cut short: " + error.what());
        }
        if (element.texture) {
            const float w = float(element.texture->getWidth());
            const float h = float(element.texture->getHeight());
            // Pixels become texture fractions: x 32 and width 128 in a 256-pixel texture give u =
            // 0.125 and du = 0.5.
            element.u = element.x / w;
            element.v = element.y / h;
            element.du = element.width / w;
            element.dv = element.height / h;
        }
        // A repeated name overwrites the earlier element in place, so references from
        // getSkinElement stay valid.
        skin_[name] = element;
    }
}

const SkinElement& GUIManager::getSkinElement(const std::string& name) const {
    auto found = skin_.find(name);
    return found == skin_.end() ? defaultElement : found->second;
}

BaseComponent* GUIManager::hit() const {
    return root_ ? root_->hitTest({mouseX_, mouseY_}) : nullptr;
}

void GUIManager::onKey(int32_t code) {
    // Keys do not stop at a handler: the focused component and all its ancestors get each one.
    for (BaseComponent* component = focused_; component; component = component->parent())
        component->onKey(code);
}

void GUIManager::onMouseDown(int32_t button) {
    BaseComponent* target = hit();
    if (!target) {
        if (root_) root_->setActive(false);
        focused_ = nullptr;
        pressed_ = nullptr;
        return;
    }
    pressed_ = focused_ = target;
    target->setActive(true);
    // Any button moves focus and activation; only button 1 reaches the press hooks.
    if (button != 1) return;
    for (BaseComponent* component = target; component; component = component->parent())
        if (component->onMouseDown()) break;
}

void GUIManager::onMouseUp(int32_t button) {
    BaseComponent* target = hit();
    // Released elsewhere, the pressed component still gets onMouseUp, so an enabled Button does
    // not stay down, but no click follows.
    if (pressed_ && pressed_ != target) pressed_->onMouseUp();
    if (!target) {
        pressed_ = nullptr;
        return;
    }
    const bool click = target == pressed_;
    pressed_ = nullptr;
    focused_ = target;
    if (button != 1) return;
    for (BaseComponent* component = target; component; component = component->parent()) {
        bool handled = component->onMouseUp();
        // onClick stands left of || so that it runs even when onMouseUp has handled the release.
        if (click) handled = component->onClick() || handled;
        if (handled) break;
    }
}

void GUIManager::onMouseMove(float x, float y) {
    if (x == mouseX_ && y == mouseY_) return;
    mouseX_ = x;
    mouseY_ = y;
    BaseComponent* target = hit();
    if (target == hovered_) return;
    if (hovered_) hovered_->onMouseLeave();
    hovered_ = target;
    if (target) target->onMouseEnter();
}

}  // namespace GUI

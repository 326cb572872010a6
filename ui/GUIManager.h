#pragma once

#include "ui/BaseComponent.h"
#include "ui/GUIDrawer.h"
#include "ui/SkinElement.h"

#include <map>
#include <string>

class InputMap;
class aistream;

namespace GUI {

// The shown screen, the skin, the drawer and the mouse: turns input into hits and hooks of the
// component tree.
class GUIManager {
public:
    GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;
    virtual ~GUIManager();

    // Takes the drawer's techniques and starts listening to the application's input map.
    void init();
    // As init, listening to the given input map.
    void init(InputMap& input);
    // Stops listening, drops the techniques, deletes the root tree and empties the skin.
    void release();

    // Reads a skin stream, adding its elements; a record cut short throws Base::Errors::Simple
    // naming it, and the elements before it stay.
    void loadSkin(aistream& in);
    // The element of exactly that name, else the default element.
    const SkinElement& getSkinElement(const std::string& name) const;

    // The screen code switches screens here; focus, hover and press stay as they are.
    void setRoot(BaseComponent* root) { root_ = root; }
    BaseComponent* root() const { return root_; }
    BaseComponent* focused() const { return focused_; }
    BaseComponent* hovered() const { return hovered_; }
    BaseComponent* pressed() const { return pressed_; }
    GUIDrawer& drawer() { return drawer_; }
    float mouseX() const { return mouseX_; }
    float mouseY() const { return mouseY_; }

    // Input as the listener routes it.
    void onKey(int32_t code);
    void onMouseDown(int32_t button);
    void onMouseUp(int32_t button);
    void onMouseMove(float x, float y);

    // Every manager drops its focused, hovered and pressed pointers into the subtree, and, when
    // the subtree is being deleted, its root pointer too.
    static void forgetSubtree(const BaseComponent* subtree, bool deleted);

private:
    BaseComponent* hit() const;

    std::map<std::string, SkinElement> skin_;
    BaseComponent* root_ = nullptr;
    BaseComponent* focused_ = nullptr;
    BaseComponent* hovered_ = nullptr;
    BaseComponent* pressed_ = nullptr;
    GUIDrawer drawer_;
    float mouseX_ = 0, mouseY_ = 0;
    InputMap* input_ = nullptr;
};

}  // namespace GUI

#pragma once

#include "app/CONTROLListener.h"

namespace GUI {
class GUIManager;
}

// The one listener through which the input map reaches the GUI manager that registered it;
// silent while none is registered.
class GUIManagerControlListener : public CONTROLListener {
public:
    static GUIManagerControlListener& instance();

    void setManager(GUI::GUIManager* manager) { manager_ = manager; }
    GUI::GUIManager* manager() const { return manager_; }

    void onChar(int32_t character) override;
    void onMouseDown(int32_t button) override;
    void onMouseUp(int32_t button) override;
    void onMouseMove(int32_t x, int32_t y) override;

private:
    GUI::GUIManager* manager_ = nullptr;
};

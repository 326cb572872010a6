#pragma once

#include "ui/BaseComponent.h"
#include "ui/StaticText.h"

#include <string_view>

// The named child of a window, or null when either is missing.
inline GUI::BaseComponent* windowPart(GUI::BaseComponent* window, const char* name) {
    return window ? window->findChild(name) : nullptr;
}

// Shows or hides the component; a change has it laid out again.
inline void showWindow(GUI::BaseComponent* window, bool visible) {
    if (!window || window->isVisible() == visible) return;
    window->setVisible(visible);
    window->invalidate();
}

inline void showPart(GUI::BaseComponent* window, const char* name, bool visible) {
    showWindow(windowPart(window, name), visible);
}

inline void setPartText(GUI::BaseComponent* window, const char* name, std::u16string_view text) {
    auto* shown = dynamic_cast<GUI::StaticText*>(windowPart(window, name));
    if (!shown || shown->textRun.text == text) return;
    shown->setText(text);
    shown->invalidate();
}

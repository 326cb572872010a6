/*
 * Forwards input map events to the registered manager and drops them while there is none. A
 * character goes in as a key code, and mouse coordinates are converted to float on the way.
 */
#include "ui/GUIManagerControlListener.h"

#include "ui/GUIManager.h"

GUIManagerControlListener& GUIManagerControlListener::instance() {
    static GUIManagerControlListener listener;
    return listener;
}

void GUIManagerControlListener::onChar(int32_t character) {
    if (manager_) manager_->onKey(character);
}

void GUIManagerControlListener::onMouseDown(int32_t button) {
    if (manager_) manager_->onMouseDown(button);
}

void GUIManagerControlListener::onMouseUp(int32_t button) {
    if (manager_) manager_->onMouseUp(button);
}

void GUIManagerControlListener::onMouseMove(int32_t x, int32_t y) {
    if (manager_) manager_->onMouseMove(float(x), float(y));
}

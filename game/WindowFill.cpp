/*
 * Puts text, numbers and visibility into GUI components, comparing with the current state first so
 * that an unchanged value goes no further. The functions that take a child's name look it up on
 * each call and hand the result to setShown or setCaption, where a null pointer ends the work.
 */
#include "game/WindowFill.h"

#include "ui/StaticText.h"

namespace WindowFill {

namespace {

GUI::StaticText* textChild(const GUI::BaseComponent* window, const char* name) {
    // A dynamic_cast of null gives null, so one check covers a missing window, a missing child and
    // one of another kind.
    return dynamic_cast<GUI::StaticText*>(window ? window->findChild(name) : nullptr);
}

}  // namespace

GUI::BaseComponent* child(GUI::BaseComponent* window, const char* name) {
    return window ? window->findChild(name) : nullptr;
}

void setShown(GUI::BaseComponent* component, bool shown) {
    if (!component || component->isVisible() == shown) return;
    component->setVisible(shown);
    component->invalidate();
}

void setCaption(GUI::BaseComponent* component, std::u16string_view text) {
    auto* shown = dynamic_cast<GUI::StaticText*>(component);
    if (shown && shown->textRun.text != text) shown->setText(text);
}

std::u16string text(const GUI::BaseComponent* window, const char* name) {
    const GUI::StaticText* shown = textChild(window, name);
    return shown ? shown->textRun.text : std::u16string();
}

void setText(GUI::BaseComponent* window, const char* name, std::u16string_view text) {
    setCaption(textChild(window, name), text);
}

void setNumber(GUI::BaseComponent* window, const char* name, int64_t value) {
    setText(window, name, decimal(value));
}

void setVisible(GUI::BaseComponent* window, const char* name, bool visible) {
    setShown(child(window, name), visible);
}

std::u16string decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are ASCII, so each char widens unchanged: -42 becomes three
    // char16_t units.
    return {digits.begin(), digits.end()};
}

}  // namespace WindowFill

#pragma once

#include "ui/BaseComponent.h"

#include <cstdint>
#include <string>
#include <string_view>

// Fills of the screens' components, and of a window's direct children by name. A missing
// window or child, or a child of another kind, changes nothing: the screens may be built
// without some of them.
namespace WindowFill {

// The named child of a window; null when either is missing.
GUI::BaseComponent* child(GUI::BaseComponent* window, const char* name);

// A change of visibility has the component laid out again; the same visibility changes nothing,
// so that fills repeated every frame cost nothing.
void setShown(GUI::BaseComponent* component, bool shown);
// The text of a text component or button; the same text changes nothing.
void setCaption(GUI::BaseComponent* component, std::u16string_view text);

// The text of a text child; empty when there is none.
std::u16string text(const GUI::BaseComponent* window, const char* name);
void setText(GUI::BaseComponent* window, const char* name, std::u16string_view text);
void setNumber(GUI::BaseComponent* window, const char* name, int64_t value);
void setVisible(GUI::BaseComponent* window, const char* name, bool visible);

// The number in decimal, a minus sign before a negative one.
std::u16string decimal(int64_t value);

}  // namespace WindowFill

#pragma once

#include "ui/BaseComponent.h"

#include <cstdint>
#include <string>
#include <string_view>

// Fills of the screens' components, and of a window's direct children by name. A missing
// window or child, or a child of another kind, changes nothing: the screens may be built
// without some of them.
namespace WindowFill {

// The component is laid out again, as after any change the flow makes.
void setShown(GUI::BaseComponent* component, bool shown);
// The text of a text component or button.
void setCaption(GUI::BaseComponent* component, std::u16string_view text);

// The text of a text child; empty when there is none.
std::u16string text(const GUI::BaseComponent* window, const char* name);
void setText(GUI::BaseComponent* window, const char* name, std::u16string_view text);
void setNumber(GUI::BaseComponent* window, const char* name, int64_t value);
void setVisible(GUI::BaseComponent* window, const char* name, bool visible);

// The number in decimal, a minus sign before a negative one.
std::u16string decimal(int64_t value);

}  // namespace WindowFill

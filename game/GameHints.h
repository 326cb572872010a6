#pragma once

#include <initializer_list>

namespace GUI {
class BaseComponent;
}

// One frame of a one-time hint whose flag is not yet set: its timer grows by delta and the hint
// blinks, its opacity a triangle wave between 0 and 1 twice a second; once the timer passes the
// duration the flag is set and the hint hidden for good. Answers whether it ended in this frame.
// A missing component only counts the time.
bool blinkHint(GUI::BaseComponent* hint, float& timer, bool& shown, float duration, float delta);
// The same for a hint of several parts that blink together on one timer.
bool blinkHint(std::initializer_list<GUI::BaseComponent*> parts, float& timer, bool& shown,
               float duration, float delta);

// The opacity of a blinking hint after that many seconds.
float hintOpacity(float timer);

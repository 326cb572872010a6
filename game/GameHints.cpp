/*
 * Blinks a one-time hint frame by frame: the timer grows, drives the parts' opacity through
 * hintOpacity, and past the duration sets the flag that ends the hint.
 */
#include "game/GameHints.h"

#include "game/WindowFill.h"
#include "ui/BaseComponent.h"

#include <cmath>

float hintOpacity(float timer) {
    // At 0.4 s the phase is 0.8, past the peak, so the opacity is 2 * 0.2 = 0.4.
    const float phase = 2 * timer - std::floor(2 * timer);
    return 2 * (phase > 0.5f ? 1 - phase : phase);
}

bool blinkHint(GUI::BaseComponent* hint, float& timer, bool& shown, float duration, float delta) {
    return blinkHint({hint}, timer, shown, duration, delta);
}

bool blinkHint(std::initializer_list<GUI::BaseComponent*> parts, float& timer, bool& shown,
               float duration, float delta) {
    if (shown) return false;
    timer += delta;
    const bool ended = timer > duration;
    if (ended) shown = true;
    for (GUI::BaseComponent* part : parts) {
        if (!part) continue;
        WindowFill::setShown(part, !ended);
        if (!ended) part->setScale(hintOpacity(timer));
    }
    return ended;
}

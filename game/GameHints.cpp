#include "game/GameHints.h"

#include "ui/BaseComponent.h"

#include <cmath>

float hintOpacity(float timer) {
    const float phase = 2 * timer - std::floor(2 * timer);
    return 2 * (phase > 0.5f ? 1 - phase : phase);
}

bool blinkHint(GUI::BaseComponent* hint, float& timer, bool& shown, float duration, float delta) {
    if (shown) return false;
    timer += delta;
    if (timer > duration) {
        shown = true;
        if (hint) {
            hint->setVisible(false);
            hint->invalidate();
        }
        return true;
    }
    if (hint) {
        hint->setVisible(true);
        hint->setScale(hintOpacity(timer));
        hint->invalidate();
    }
    return false;
}

#include "ui/Opacity.h"

#include <cmath>

namespace GUI {

uint32_t withOpacity(const BaseComponent& component, uint32_t rgb) {
    const float scaled = std::trunc(component.getAbsoluteScale() * 255.0f);
    // fmod keeps any finite value in range before the conversion; -1 gives 255 as its low byte.
    float low = std::isfinite(scaled) ? std::fmod(scaled, 256.0f) : 0.0f;
    if (low < 0) low += 256.0f;
    return uint32_t(low) << 24 | (rgb & 0xffffff);
}

}  // namespace GUI

#pragma once

#include "ui/BaseComponent.h"

#include <cstdint>

namespace GUI {

// The component's RGB colour with its absolute scale as alpha: the low 8 bits of
// trunc(scale x 255) in the top byte.
uint32_t withOpacity(const BaseComponent& component, uint32_t rgb);

}  // namespace GUI

#pragma once

#include "builder/SkinShapes.h"

#include <cstdint>
#include <string>

namespace Builder {

// A call-out: a pale rounded bubble with a tail to its lower left, the hint set inside it in
// dark letters, wrapped to its width.
SkinPainter calloutPainter(int32_t width, int32_t height, const std::u16string& hint);
// A bevelled button face with the caption set in its middle.
SkinPainter labelPainter(int32_t width, int32_t height, uint32_t face,
                         const std::u16string& caption);

}  // namespace Builder

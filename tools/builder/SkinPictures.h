#pragma once

#include "builder/SampleCars.h"
#include "builder/SkinShapes.h"

#include <cstdint>

namespace Builder {

// The face of character 0, 1 or 2 over its shoulders in a framed portrait, in the clothes and
// hair of the driver figure of that number; lit, the frame is gold.
SkinPainter facePainter(int32_t width, int32_t height, int32_t character, bool lit);
// The car seen from its right side, front to the right, in the taxis' paint, on nothing.
SkinPainter carSidePainter(int32_t width, int32_t height, const SampleCar& car);

}  // namespace Builder

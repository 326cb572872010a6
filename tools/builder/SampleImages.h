#pragma once

#include "formats/PackWriter.h"

#include <cstdint>
#include <functional>

namespace Builder {

// Adds an A8R8G8B8 image of one level as the image entry (3, name, 1), each texel's colour
// (0xRRGGBB, opaque) from its place.
void addPlainImage(Formats::PackWriter& pack, const char* name, int32_t size,
                   const std::function<uint32_t(int32_t x, int32_t y)>& colour);

}  // namespace Builder

#pragma once

#include "core/base/RCObject.h"
#include "render/IResTexture.h"

namespace GUI {

// A named piece of a skin texture; widgets keep copies. Without a texture the texture rectangle
// is the whole (0, 0, 1, 1).
struct SkinElement {
    Base::RCRef<IResTexture> texture;
    // In texture pixels; width and height are also the tile size of a tiled image.
    float x = 0, y = 0, width = 100, height = 100;
    // Texture coordinates: origin and extent.
    float u = 0, v = 0, du = 1, dv = 1;
};

}  // namespace GUI

#pragma once

#include "platform/GraphicsTypes.h"

#include <cstdint>

// The engine's pixel-format codes 0 to 16 (15 and 16 the depth formats) and their names, as
// image files and settings spell them.
namespace TextureFormats {

constexpr int32_t depthStencil24 = 15;
constexpr int32_t depth16 = 16;

// A code outside 0..16 gives a device format that no device makes.
Platform::Format deviceFormat(int32_t code);
// "A8R8G8B8" and so on; an empty text for a device format outside the table.
const char* name(Platform::Format format);
// The code of a device format; 16 for one outside the table.
int32_t code(Platform::Format format);
bool isDepthCode(int32_t code);

}  // namespace TextureFormats

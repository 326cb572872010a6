#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Formats {

// One element of a GUI skin: a rectangle of an image, in texture pixels.
struct SkinElementDesc {
    std::string name;
    std::string texture;
    float x = 0, y = 0, width = 0, height = 0;
};

// The skin stream the GUI manager reads: the element count, then each element's name and
// texture name (one length byte each) and its rectangle as four floats, little-endian.
std::vector<uint8_t> skinBytes(const std::vector<SkinElementDesc>& elements);

}  // namespace Formats

/*
 * Converts between format codes, device formats and names by using the code itself as the device
 * format's value and as the index of the name table.
 */
#include "render/TextureFormats.h"

namespace TextureFormats {

namespace {

// The order is the numbering: "DXT1" stands at 12 and "D24S8" at 15, equal to depthStencil24.
const char* const names[Platform::formatCount] = {
    "R5G6B5", "A1R5G5B5",      "A4R4G4B4", "A8R8G8B8", "A2B10G10R10", "L16",
    "G16R16", "A16B16G16R16",  "A16B16G16R16F", "R32F", "G32R32F",    "G16R16F",
    "DXT1",   "DXT3",          "DXT5",     "D24S8",    "D16",
};

}  // namespace

// The device layer numbers its formats by the engine's codes.
Platform::Format deviceFormat(int32_t code) {
    return Platform::Format(uint32_t(code));
}

const char* name(Platform::Format format) {
    // As unsigned, a negative value becomes huge and fails the one bound test.
    uint32_t index = uint32_t(format);
    return index < Platform::formatCount ? names[index] : "";
}

int32_t code(Platform::Format format) {
    uint32_t index = uint32_t(format);
    return index < Platform::formatCount ? int32_t(index) : depth16;
}

bool isDepthCode(int32_t code) {
    return code == depthStencil24 || code == depth16;
}

}  // namespace TextureFormats

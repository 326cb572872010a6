#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Whole JPEG 2000 codestreams of one tile and four 8-bit components, through OpenJPEG. Pixels are
// 32-bit words, row after row: component 0 in bits 16-23, 1 in bits 8-15, 2 in bits 0-7 and 3 in
// bits 24-31. Components 0 to 2 go through the reversible colour transform; the reversible 5/3
// wavelet runs with six resolutions (fewer where a side is under 32 pixels), 64 x 64 code blocks
// and one quality layer.

// Rate allocation aims the codestream at targetBytes; 0, or a target at or above the raw size,
// codes losslessly. The codestream may come out longer than the target: its headers alone need
// about a hundred bytes. False with the reason in error when OpenJPEG refuses.
bool encodeJpeg2000(const uint32_t* pixels, int32_t width, int32_t height, size_t targetBytes,
                    std::vector<uint8_t>& codestream, std::string& error);

// Decodes into width x height words, every component clamped to 0..255. False with the reason
// in error when the codestream is corrupt or does not hold one tile of four 8-bit components of
// that size; the pixels are then undefined.
bool decodeJpeg2000(const uint8_t* codestream, size_t size, int32_t width, int32_t height,
                    uint32_t* pixels, std::string& error);

}  // namespace Platform

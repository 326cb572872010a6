#pragma once

#include <cstdint>
#include <vector>

namespace Formats {

struct AtxHeader {
    uint32_t flags = 0;  // 1 cube map, 2 volume
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 3;
    int32_t levels = 1;
    int32_t frames = 1;  // a cube map's faces, a volume's depth
};

// An .atx image file: the 32-byte header (tag "2.11", reserved word 0), then each level's stored
// bytes as given, frame after frame, level after level.
std::vector<uint8_t> encodeAtx(const AtxHeader& header,
                               const std::vector<std::vector<uint8_t>>& levels);

// The stored form of a COMPRESSED level: the uint32 count and the coded bytes.
std::vector<uint8_t> compressedLevel(const std::vector<uint8_t>& coded);

}  // namespace Formats

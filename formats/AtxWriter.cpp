/*
 * Builds .atx images in memory: encodeAtx puts a fixed header in front of the level blobs, and
 * compressedLevel makes one such blob from coded data. The blobs are joined unchanged, so the
 * caller keeps their number and order in step with the header.
 */
#include "formats/AtxWriter.h"

namespace Formats {

namespace {

void appendUInt32(std::vector<uint8_t>& bytes, uint32_t value) {
    // Low byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
}

}  // namespace

std::vector<uint8_t> encodeAtx(const AtxHeader& header,
                               const std::vector<std::vector<uint8_t>>& levels) {
    std::vector<uint8_t> bytes = {'2', '.', '1', '1'};
    appendUInt32(bytes, 0);
    appendUInt32(bytes, header.flags);
    for (int32_t value : {header.width, header.height, header.format, header.levels, header.frames})
        appendUInt32(bytes, uint32_t(value));
    for (const std::vector<uint8_t>& level : levels)
        bytes.insert(bytes.end(), level.begin(), level.end());
    return bytes;
}

std::vector<uint8_t> compressedLevel(const std::vector<uint8_t>& coded) {
    std::vector<uint8_t> bytes;
    appendUInt32(bytes, uint32_t(coded.size()));
    bytes.insert(bytes.end(), coded.begin(), coded.end());
    return bytes;
}

}  // namespace Formats

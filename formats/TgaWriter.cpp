/*
 * Builds a TGA image in memory: a fixed header filled in by byte position, then the identification
 * and pixel bytes appended unchanged.
 */
#include "formats/TgaWriter.h"

namespace Formats {

std::vector<uint8_t> encodeTga(const TgaHeader& header, const std::vector<uint8_t>& pixels,
                               const std::vector<uint8_t>& identification) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[0] = uint8_t(identification.size());
    bytes[1] = header.colourMapType;
    bytes[2] = header.imageType;
    // Sizes are stored low byte first: a width of 640 (0x0280) gives 0x80, then 0x02.
    bytes[12] = uint8_t(header.width);
    bytes[13] = uint8_t(header.width >> 8);
    bytes[14] = uint8_t(header.height);
    bytes[15] = uint8_t(header.height >> 8);
    bytes[16] = header.bitsPerPixel;
    bytes[17] = header.descriptor;
    bytes.insert(bytes.end(), identification.begin(), identification.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

}  // namespace Formats

/*
 * Serializes a list of skin elements into a byte vector by pointing the stream encoders at it
 * through a BytesOut, so the order of the write calls is the format.
 */
#include "formats/SkinWriter.h"

#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"

namespace Formats {

std::vector<uint8_t> skinBytes(const std::vector<SkinElementDesc>& elements) {
    std::vector<uint8_t> bytes;
    BytesOut out(bytes);
    writeInt32(out, int32_t(elements.size()));
    for (const SkinElementDesc& element : elements) {
        writeString(out, element.name);
        writeString(out, element.texture);
        writeFloat(out, element.x);
        writeFloat(out, element.y);
        writeFloat(out, element.width);
        writeFloat(out, element.height);
    }
    return bytes;
}

}  // namespace Formats

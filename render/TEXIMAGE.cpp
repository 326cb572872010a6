/*
 * Moves the stored bytes of mip levels through the image service and maps a format code to its
 * codec and its stored size. Codecs made by createCodec transfer their data with readStored and
 * writeStored, which split large levels into parts the service can count. The format functions
 * must be kept in step: a new format needs a case in createCodec and in storedLevelBytes, and has
 * to fall inside the range hasCodec tests.
 */
#include "render/TEXIMAGE.h"

#include "core/base/Errors.h"
#include "render/CompressedCodec.h"
#include "render/DXTCodecs.h"
#include "render/IMAGE.h"
#include "render/IMAGE_SRV.h"
#include "render/PixelCodecs.h"

#include <algorithm>

namespace {

// The service moves int32 counts.
constexpr size_t largestTransfer = size_t(1) << 30;

}  // namespace

// A short read throws at once, and the parts already read stay in the buffer. A count of zero
// never calls the service.
void TEXIMAGE::readStored(void* buffer, size_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // The minimum is taken in size_t, so the value fits int32 before the cast: 2.5 GiB goes as
        // 1, 1 and 0.5 GiB.
        const auto part = int32_t(std::min(count, largestTransfer));
        if (service_.read(bytes, part) != part)
            throw Base::Errors::Simple("the file ends inside a level");
        bytes += part;
        count -= size_t(part);
    }
}

void TEXIMAGE::writeStored(const void* buffer, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const auto part = int32_t(std::min(count, largestTransfer));
        service_.write(bytes, part);
        bytes += part;
        count -= size_t(part);
    }
}

std::unique_ptr<TEXIMAGE> createCodec(int32_t format, int32_t width, int32_t height,
                                      IMAGE_SRV& service, bool tga, bool from24Bit) {
    using namespace ImageFormat;
    switch (format) {
        case r5g6b5: return std::make_unique<DTXR5G6B5>(width, height, service);
        case a1r5g5b5: return std::make_unique<DTXA1R5G5B5>(width, height, service, tga);
        case a4r4g4b4: return std::make_unique<DTXA4R4G4B4>(width, height, service);
        case a8r8g8b8: return std::make_unique<DTXA8R8G8B8>(width, height, service, tga, from24Bit);
        case dxt1: return std::make_unique<DXT1>(width, height, service);
        case dxt3: return std::make_unique<DXT3>(width, height, service);
        case afrfgfbf: return std::make_unique<DTXAFRFGFBF>(width, height, service);
        case compressed: return std::make_unique<COMPRESSED>(width, height, service);
        case ergb: return std::make_unique<ERGB>(width, height, service);
        case l16: return std::make_unique<L16>(width, height, service);
        case r32f: return std::make_unique<R32F>(width, height, service);
        default: return nullptr;
    }
}

// This is a range test, not the switch of createCodec: dxt5 is cut out by name, and a code added
// after r32f needs the upper bound moved.
bool hasCodec(int32_t format) {
    return format >= 0 && format <= ImageFormat::r32f && format != ImageFormat::dxt5;
}

int64_t storedLevelBytes(int32_t format, int32_t width, int32_t height) {
    const int64_t texels = int64_t(width) * int64_t(height);
    // Rounding up keeps partly filled blocks: 5 x 5 texels take 2 x 2 blocks, 32 bytes in DXT1,
    // and a 1 x 1 level still takes a whole block.
    const int64_t blocks = int64_t((width + 3) / 4) * int64_t((height + 3) / 4);
    using namespace ImageFormat;
    switch (format) {
        case r5g6b5:
        case a1r5g5b5:
        case a4r4g4b4:
        case l16: return texels * 2;
        case a8r8g8b8:
        case ergb:
        case r32f: return texels * 4;
        case dxt1: return blocks * 8;
        case dxt3: return blocks * 16;
        case afrfgfbf: return texels * 16;
        case compressed: return 4;
        // Formats without a size, dxt5 among them, give 0 instead of an error.
        default: return 0;
    }
}

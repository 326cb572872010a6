#pragma once

#include "core/base/Color.h"

#include <cstdint>
#include <memory>
#include <vector>

class IMAGE_SRV;

// The codec of one mip level: it reads and writes the level's stored form through the image
// service and converts single texels to and from colours. Its pixel buffer stays empty until
// it is needed: a level read straight into a texture keeps no copy. An empty buffer reads as
// texels of zero bytes; the first write makes the buffer, zeroed.
class TEXIMAGE {
public:
    TEXIMAGE(int32_t width, int32_t height, IMAGE_SRV& service)
        : width_(width), height_(height), service_(service) {}
    virtual ~TEXIMAGE() = default;
    TEXIMAGE(const TEXIMAGE&) = delete;
    TEXIMAGE& operator=(const TEXIMAGE&) = delete;

    // Reads the stored form into the destination (a locked texture level, rows without gaps),
    // or into the codec's own buffer when it is null. Throws Base::Errors::Simple when the
    // file ends early or holds a corrupt level.
    virtual void load(void* destination) = 0;
    // Writes the stored form; bottomUp reverses the rows of the formats a TGA file holds,
    // ratio is the compression ratio of COMPRESSED.
    virtual void save(bool bottomUp, float ratio) = 0;
    // (x, y) must lie inside the level.
    virtual Color getPixel(int32_t x, int32_t y) const = 0;
    virtual void setPixel(const Color& colour, int32_t x, int32_t y) = 0;

    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }

protected:
    // Reads exactly count bytes from the service or throws.
    void readStored(void* buffer, size_t count);
    void writeStored(const void* buffer, size_t count);

    int32_t width_;
    int32_t height_;
    IMAGE_SRV& service_;
    std::vector<uint8_t> pixels_;
};

// The codec of a level of that size in that format; null for DXT5 and unknown formats. tga
// selects the row order and alpha rule of TGA pixels (formats 1 and 3), from24Bit their 3-byte
// texels (format 3).
std::unique_ptr<TEXIMAGE> createCodec(int32_t format, int32_t width, int32_t height,
                                      IMAGE_SRV& service, bool tga = false, bool from24Bit = false);

// Whether the library has a codec for the format.
bool hasCodec(int32_t format);

// The bytes of the stored form of a level of that size: DXT levels hold one block per started
// 4 x 4 texels. For COMPRESSED only its byte count, the least it can take.
int64_t storedLevelBytes(int32_t format, int32_t width, int32_t height);

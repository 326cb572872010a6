#pragma once

#include "core/base/RCObject.h"

#include <cstdint>
#include <string>

class IMAGE;
class IResTexture;

// Everything the image library needs from outside: one open file at a time (per thread), device
// textures and the clock of animated images. Memory comes from the standard library, and
// textures are counted references that the frames holding them let go of.
class IMAGE_SRV {
public:
    virtual ~IMAGE_SRV() = default;

    // Opens name + ".tga" or name + ".atx", for reading or writing; false when it cannot.
    virtual bool open(const std::string& name, bool forWriting, bool tga) = 0;
    virtual void close() = 0;
    // Returns the bytes delivered: fewer at the end of the file.
    virtual int32_t read(void* buffer, int32_t bytes) = 0;
    // Throws Base::Errors::Simple when the bytes cannot be written.
    virtual void write(const void* buffer, int32_t bytes) = 0;
    // The bytes of the open file not read yet.
    virtual int64_t bytesLeft() const = 0;

    // A texture of the image format's device format, plain, cube or volume (volume wins); null
    // when the device cannot make it.
    virtual Base::RCRef<IResTexture> createTexture(int32_t width, int32_t height, int32_t depth,
                                                   int32_t levels, int32_t imageFormat, bool cube,
                                                   bool volume) = 0;
    // The texels of one level, rows without gaps; face -1 for plain and volume textures. Null
    // when the texture cannot be locked.
    virtual void* lockLevel(IResTexture& texture, int32_t level, int32_t face) = 0;
    virtual void unlockLevel(IResTexture& texture, int32_t level, int32_t face) = 0;
    // Moves an animated image to the frame its frame rate and the clock call for.
    virtual void animate(IMAGE& image) = 0;
};

#pragma once

#include "core/base/Color.h"

#include <cstdint>
#include <functional>
#include <memory>

class IResTexture;

// Pixel formats of the image library; each but DXT5 has one codec class (TEXIMAGE.h).
namespace ImageFormat {
constexpr int32_t r5g6b5 = 0;
constexpr int32_t a1r5g5b5 = 1;
constexpr int32_t a4r4g4b4 = 2;
constexpr int32_t a8r8g8b8 = 3;
constexpr int32_t dxt1 = 4;
constexpr int32_t dxt3 = 5;
constexpr int32_t dxt5 = 6;  // a texture format only: no codec reads it
constexpr int32_t afrfgfbf = 7;
constexpr int32_t compressed = 8;  // level 0 only; further levels are made for the texture
constexpr int32_t ergb = 9;
constexpr int32_t l16 = 10;
constexpr int32_t r32f = 11;
}  // namespace ImageFormat

// Image flags: all frames are the faces of one cube texture, or the slices of one volume.
constexpr uint32_t imageCube = 1;
constexpr uint32_t imageVolume = 2;

// At most this many mip levels per frame.
constexpr int32_t imageMaxLevels = 16;

// Changes a colour in place on its way through IMAGE::convert.
using PixelFilter = std::function<void(Color&)>;

// An image of frames of mip levels: the frames of an animation, the six faces of a cube map or
// the slices of a volume. Texel access works on level 0 of the current frame of an image made
// without textures; an image made with textures keeps its texels only in its device textures.
class IMAGE {
public:
    virtual ~IMAGE() = default;

    virtual const char* getName() const = 0;
    virtual void setName(const char* name) = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setFlags(uint32_t flags) = 0;
    virtual int32_t getFormat() const = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    // Remakes levels 1.. of every frame from level 0 by 2 x 2 averages, as many as the smaller
    // side allows (down to 4 texels for the DXT formats) and at most maxLevels.
    virtual void buildMipmaps(int32_t maxLevels) = 0;
    virtual int32_t getLevelCount() const = 0;
    // 1 for a volume.
    virtual int32_t getFrameCount() const = 0;
    // Makes frame index mod the frame count current (a valid frame for any index) and returns
    // the number of whole rounds, rounded down.
    virtual int32_t setFrame(int32_t index) = 0;
    // The animation shows 25 x rate frames per second of game clock; 0 stops it.
    virtual void setFrameRate(float rate) = 0;
    virtual float getFrameRate() const = 0;
    virtual void setFrameCount(int32_t count) = 0;
    // Writes the image under its name as ".tga" (level 0 of the current frame) or ".atx";
    // quality is the compression ratio of COMPRESSED level 0. Throws Base::Errors::Simple.
    virtual void save(bool asTga, float quality) = 0;
    // A new image without textures in another format, each texel through the filter when one
    // is given. Throws Base::Errors::Simple for a format without codec.
    virtual std::unique_ptr<IMAGE> convert(int32_t format, const PixelFilter& filter) = 0;
    // Reserved: the zero colour.
    virtual Color getPixelRaw(int32_t x, int32_t y) = 0;
    virtual Color getPixel(int32_t x, int32_t y) = 0;
    // Mode 0 nearest, 1 bilinear; plus 16 to clamp instead of wrapping.
    virtual Color sample(float u, float v, int32_t mode) = 0;
    // Reserved: does nothing.
    virtual void setPixelRaw(const Color& colour, int32_t x, int32_t y) = 0;
    // Adds a colour at (u, v), wrapped; mode 0 to the nearest texel, 1 spread over four.
    // Width and height must be powers of two.
    virtual void addSample(const Color& colour, float u, float v, int32_t mode) = 0;
    virtual void setPixel(const Color& colour, int32_t x, int32_t y) = 0;
    virtual void setCubeFace(int32_t face) = 0;
    virtual int32_t getCubeFace() const = 0;
    // Advances the frame animation, then gives the current frame's texture (null without one).
    // The image keeps the reference.
    virtual IResTexture* getTexture() = 0;
};

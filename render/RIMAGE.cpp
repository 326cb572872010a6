/*
 * Holds an image as a list of frames, each with a texel codec per mip level and perhaps a device
 * texture, and does its texel work through those codecs. setFrame and setCubeFace choose current_;
 * reads, writes and samples then go to level 0 of that frame, while buildMipmaps and convert run
 * over the whole frame list. Those two throw for an image made with textures. Writing texels
 * changes level 0 alone, so buildMipmaps has to run again before the smaller levels follow.
 */
#include "render/RIMAGE.h"

#include "core/base/Errors.h"
#include "render/CompressedCodec.h"
#include "render/IMAGE_SRV.h"

#include <algorithm>
#include <cmath>

namespace {

// Index mod count, always in 0..count - 1.
int32_t wrapIndex(int32_t index, int32_t count) {
    // In C++ the remainder takes the sign of the dividend: -1 % 6 is -1, which becomes 5 below.
    int32_t wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

Color add(const Color& a, const Color& b) {
    return {a.a + b.a, a.r + b.r, a.g + b.g, a.b + b.b};
}

// 0.25 x the sum of the 2 x 2 texels of the level above.
Color average(const TEXIMAGE& above, int32_t x, int32_t y) {
    // Level sizes are halved rounding down, so 2 * x + 1 stays inside the level above. With an odd
    // width of 5 the next level has 2 texels, made from columns 0 to 3; column 4 goes into no
    // average.
    Color sum = add(add(add(above.getPixel(2 * x, 2 * y), above.getPixel(2 * x + 1, 2 * y)),
                        above.getPixel(2 * x, 2 * y + 1)),
                    above.getPixel(2 * x + 1, 2 * y + 1));
    return sum.scale(0.25f);
}

// Formats that hold values outside 0..1 take colours unclamped.
bool keepsRange(int32_t format) {
    using namespace ImageFormat;
    return format == afrfgfbf || format == ergb || format == l16 || format == r32f;
}

// Also brings negative values into range: -0.25 gives 0.75. A tiny negative such as -1e-9 rounds
// up to exactly 1.0f, so callers must cope with a texel index equal to the width or height.
float fraction(float value) {
    return value - std::floor(value);
}

}  // namespace

RIMAGE::RIMAGE(IMAGE_SRV& service, std::string name, int32_t width, int32_t height, int32_t format,
               int32_t levelCount, int32_t frameCount)
    : service_(service), name_(std::move(name)), width_(width), height_(height), format_(format),
      levelCount_(levelCount), frameCount_(frameCount) {
    if (!hasCodec(format))
        throw Base::Errors::Simple(
            Base::formatString("The image \"%s\": format %d has no codec", name_.c_str(), format));
    // The order matters: levelCount is range-checked before it is used as a shift count. The
    // smallest level must keep at least one texel each way: 100 x 30 takes 5 levels (30 >> 4 is 1)
    // but not 6 (30 >> 5 is 0). The texel product is taken in 64 bits so that it cannot overflow.
    if (width < 1 || height < 1 || levelCount < 1 || levelCount > imageMaxLevels ||
        (width >> (levelCount - 1)) == 0 || (height >> (levelCount - 1)) == 0 || frameCount < 1 ||
        (format == ImageFormat::compressed && int64_t(width) * height > compressedMaxTexels))
        throw Base::Errors::Simple(Base::formatString(
            "The image \"%s\": %d x %d texels, %d levels and %d frames do not make an image",
            name_.c_str(), width, height, levelCount, frameCount));
    frames_.reserve(size_t(frameCount));
    for (int32_t f = 0; f < frameCount; ++f) frames_.push_back(blankFrame());
}

RIMAGE::~RIMAGE() = default;

int32_t RIMAGE::codecLevels() const {
    return format_ == ImageFormat::compressed ? 1 : levelCount_;
}

// Uses the current levelCount_, so a frame added later matches the present mip chain. Entries from
// codecLevels() upwards stay null.
RIMAGE::ImageFrame RIMAGE::blankFrame() const {
    ImageFrame frame;
    for (int32_t l = 0; l < codecLevels(); ++l)
        frame.levels[size_t(l)] = createCodec(format_, width_ >> l, height_ >> l, service_);
    return frame;
}

// Neither index is checked here: frame must lie inside frames_ and level below imageMaxLevels.
TEXIMAGE* RIMAGE::codec(int32_t frame, int32_t level) const {
    return frames_[size_t(frame)].levels[size_t(level)].get();
}

void RIMAGE::requirePixels(const char* operation) const {
    if (hasTexture_)
        throw Base::Errors::Simple(
            Base::formatString("The image \"%s\" was made with textures: it keeps no texels to %s",
                               name_.c_str(), operation));
}

void RIMAGE::buildMipmaps(int32_t maxLevels) {
    requirePixels("build mipmaps from");
    using namespace ImageFormat;
    const int32_t smallestEdge = format_ == dxt1 || format_ == dxt3 || format_ == dxt5 ? 4 : 1;
    // Counts halvings of the shorter edge down to smallestEdge. For 64 x 16 that is 16, 8, 4, 2,
    // 1, five levels, or three in the DXT formats, which stop at 4.
    int32_t fitting = 0;
    for (int32_t edge = std::min(width_, height_); edge >= smallestEdge; edge /= 2) ++fitting;
    // Must be read before levelCount_ changes, because codecLevels() depends on it and the loop
    // below has to reach each old level.
    const int32_t oldCodecLevels = codecLevels();
    // At least one level remains, even when maxLevels is zero or negative or the image is smaller
    // than smallestEdge.
    levelCount_ = std::clamp(std::min(fitting, maxLevels), 1, imageMaxLevels);

    for (ImageFrame& frame : frames_)
        for (int32_t l = 1; l < oldCodecLevels; ++l) frame.levels[size_t(l)].reset();
    // Here only the level count is recorded; the frames go on holding the level 0 codec alone.
    if (format_ == compressed) return;
    for (ImageFrame& frame : frames_) {
        for (int32_t l = 1; l < levelCount_; ++l) {
            const int32_t w = width_ >> l, h = height_ >> l;
            auto level = createCodec(format_, w, h, service_);
            // Each level is averaged from the one just built, so the levels must be made in rising
            // order.
            const TEXIMAGE& above = *frame.levels[size_t(l - 1)];
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) level->setPixel(average(above, x, y), x, y);
            frame.levels[size_t(l)] = std::move(level);
        }
    }
}

int32_t RIMAGE::getFrameCount() const {
    return (flags_ & imageVolume) ? 1 : frameCount_;
}

// The frame list decides: a volume made with textures keeps one frame for all its slices.
int32_t RIMAGE::setFrame(int32_t index) {
    const auto count = int32_t(frames_.size());
    current_ = wrapIndex(index, count);
    return (index - current_) / count;
}

void RIMAGE::setFrameCount(int32_t count) {
    count = std::max(count, 1);
    while (int32_t(frames_.size()) < count) frames_.push_back(blankFrame());
    // After the loop above this can only shrink the list; growing it here would add frames without
    // codecs.
    frames_.resize(size_t(count));
    frameCount_ = count;
    // The old frame may be gone: current_ 5 with 4 frames left becomes 1.
    current_ = wrapIndex(current_, count);
}

std::unique_ptr<IMAGE> RIMAGE::convert(int32_t format, const PixelFilter& filter) {
    requirePixels("convert");
    auto converted = std::make_unique<RIMAGE>(service_, name_, width_, height_, format, levelCount_,
                                              int32_t(frames_.size()));
    converted->flags_ = flags_;
    // The colour is a copy, so the filter leaves the source image alone. The clamp comes after the
    // filter and so also catches what the filter pushed out of 0..1.
    auto pass = [&](Color colour) {
        if (filter) filter(colour);
        return keepsRange(format) ? colour : colour.saturate();
    };
    // Only level 0 goes across when either side keeps only level 0.
    const int32_t levels = std::min(codecLevels(), converted->codecLevels());
    for (size_t f = 0; f < frames_.size(); ++f) {
        ImageFrame& target = converted->frames_[f];
        for (int32_t l = 0; l < levels; ++l) {
            const TEXIMAGE& source = *frames_[f].levels[size_t(l)];
            TEXIMAGE& level = *target.levels[size_t(l)];
            for (int32_t y = 0; y < level.getHeight(); ++y)
                for (int32_t x = 0; x < level.getWidth(); ++x)
                    level.setPixel(pass(source.getPixel(x, y)), x, y);
        }
        // Levels the source has no codecs for are averaged from the target's own level above.
        // Those texels have already been through the filter, so it is not run a second time.
        for (int32_t l = levels; l < converted->codecLevels(); ++l) {
            const TEXIMAGE& above = *target.levels[size_t(l - 1)];
            TEXIMAGE& level = *target.levels[size_t(l)];
            for (int32_t y = 0; y < level.getHeight(); ++y)
                for (int32_t x = 0; x < level.getWidth(); ++x) {
                    Color colour = average(above, x, y);
                    level.setPixel(keepsRange(format) ? colour : colour.saturate(), x, y);
                }
        }
    }
    return converted;
}

// A level without a codec reads as a default Color, and setPixel ignores writes to it, which
// spares the samplers a null test. The coordinates are passed on unchecked.
Color RIMAGE::getPixel(int32_t x, int32_t y) {
    const TEXIMAGE* level = codec(current_, 0);
    return level ? level->getPixel(x, y) : Color{};
}

void RIMAGE::setPixel(const Color& colour, int32_t x, int32_t y) {
    if (TEXIMAGE* level = codec(current_, 0)) level->setPixel(colour, x, y);
}

Color RIMAGE::sample(float u, float v, int32_t mode) {
    const bool clamp = (mode & 16) != 0;
    if (clamp) {
        u = std::clamp(u, 0.0f, 1.0f);
        v = std::clamp(v, 0.0f, 1.0f);
    } else {
        u = fraction(u);
        v = fraction(v);
    }
    // Bit 16 selects clamping instead of wrapping. Of the remaining bits, the value 1 blends four
    // texels and any other value takes the single texel under the point.
    if ((mode & ~16) != 1) {
        auto x = int32_t(u * float(width_)), y = int32_t(v * float(height_));
        // A coordinate of 1 gives an index equal to the size: with width 4, x is 4 and becomes 3
        // when clamped, or 0 when wrapped.
        if (clamp) {
            x = std::min(x, width_ - 1);
            y = std::min(y, height_ - 1);
        } else {
            if (x >= width_) x -= width_;
            if (y >= height_) y -= height_;
        }
        return getPixel(x, y);
    }
    // Texel centres lie at half positions. With width 4, u = 0.5 gives fx = 1.5, an even mix of
    // texels 1 and 2; u = 0 gives -0.5, so x0 is -1 and becomes 3 when wrapped or 0 when clamped.
    const float fx = u * float(width_) - 0.5f, fy = v * float(height_) - 0.5f;
    int32_t x0 = int32_t(std::floor(fx)), y0 = int32_t(std::floor(fy));
    // The weights need the unadjusted x0 and y0, so they come before the edge handling.
    const float a = fx - float(x0), b = fy - float(y0);
    int32_t x1 = x0 + 1, y1 = y0 + 1;
    if (clamp) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width_ - 1);
        y1 = std::min(y1, height_ - 1);
    } else {
        if (x0 < 0) x0 += width_;
        if (y0 < 0) y0 += height_;
        if (x1 >= width_) x1 -= width_;
        if (y1 >= height_) y1 -= height_;
    }
    Color result = getPixel(x0, y0).scale((1 - a) * (1 - b));
    result = add(result, getPixel(x1, y0).scale(a * (1 - b)));
    result = add(result, getPixel(x0, y1).scale((1 - a) * b));
    return add(result, getPixel(x1, y1).scale(a * b));
}

void RIMAGE::addSample(const Color& colour, float u, float v, int32_t mode) {
    const float fx = fraction(u) * float(width_), fy = fraction(v) * float(height_);
    // The mask wraps correctly only when width and height are powers of two. With width 4, an fx
    // of 4.0 lands on texel 0.
    const int32_t x = int32_t(fx) & (width_ - 1), y = int32_t(fy) & (height_ - 1);
    // Each call reads the texel again before adding. With width 1, x and x1 are the same texel,
    // and both shares still arrive.
    auto addAt = [&](int32_t at, int32_t row, float weight) {
        setPixel(add(getPixel(at, row), colour.scale(weight)), at, row);
    };
    if (mode != 1) {
        setPixel(add(getPixel(x, y), colour), x, y);
        return;
    }
    // Weights from the unmasked texel: fx may round up to the width itself.
    const float a = fx - std::floor(fx), b = fy - std::floor(fy);
    const int32_t x1 = (x + 1) & (width_ - 1), y1 = (y + 1) & (height_ - 1);
    addAt(x, y, (1 - a) * (1 - b));
    addAt(x1, y, a * (1 - b));
    addAt(x, y1, (1 - a) * b);
    addAt(x1, y1, a * b);
}

// Stays inside the frame list, like setFrame.
void RIMAGE::setCubeFace(int32_t face) {
    // Keeps the cube and swaps the face: with 12 frames, current_ 8 and face 4 give 6 + 4 = 10.
    current_ = wrapIndex(current_ / 6 * 6 + face, int32_t(frames_.size()));
}

IResTexture* RIMAGE::getTexture() {
    // current_ is read only after this call, so a frame selected during it is the one returned.
    // The frame keeps its reference; the result is null if it has no texture.
    service_.animate(*this);
    return frames_[size_t(current_)].texture.get();
}

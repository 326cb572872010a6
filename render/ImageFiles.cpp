// Reading and writing .atx and .tga files.
#include "core/base/Errors.h"
#include "render/CompressedCodec.h"
#include "render/IMAGE_SRV.h"
#include "render/PixelCodecs.h"
#include "render/RIMAGE.h"

#include <algorithm>
#include <cstring>
#include <memory>

using Base::formatString;

namespace {

// The tag takes bytes 0 to 3, and six little-endian words follow from byte 8: flags, width,
// height, format, levels and frames. The last one starts at 28 and so ends the 32 bytes.
constexpr size_t atxHeaderBytes = 32;
constexpr size_t tgaHeaderBytes = 18;
constexpr uint8_t atxTag[4] = {'2', '.', '1', '1'};
// Wider or taller images than any file or device holds.
constexpr int32_t largestSide = 1 << 24;

// Built byte by byte, lowest first, so the result does not depend on the machine's byte order or
// on alignment: 20 01 00 00 (hex) gives 0x120, that is 288.
uint32_t uint32At(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void putUInt32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

// The service's file is closed however the reading or writing ends.
struct FileCloser {
    IMAGE_SRV& service;
    ~FileCloser() { service.close(); }
};

void readHeader(IMAGE_SRV& service, uint8_t* bytes, size_t count) {
    if (service.read(bytes, int32_t(count)) != int32_t(count))
        throw Base::Errors::Simple(
            formatString("the file is shorter than its %zu-byte header", count));
}

// One level of a texture, locked for as long as the object lives.
class LockedLevel {
public:
    // A failed lock throws from the constructor, so the destructor does not run and nothing is
    // unlocked that was never locked.
    LockedLevel(IMAGE_SRV& service, IResTexture& texture, int32_t level, int32_t face)
        : service_(service), texture_(texture), level_(level), face_(face),
          texels_(service.lockLevel(texture, level, face)) {
        if (!texels_)
            throw Base::Errors::Simple(
                formatString("the texture's level %d cannot be locked", level));
    }
    ~LockedLevel() { service_.unlockLevel(texture_, level_, face_); }
    LockedLevel(const LockedLevel&) = delete;
    LockedLevel& operator=(const LockedLevel&) = delete;

    uint8_t* bytes() const { return static_cast<uint8_t*>(texels_); }
    uint32_t* words() const { return static_cast<uint32_t*>(texels_); }

private:
    IMAGE_SRV& service_;
    IResTexture& texture_;
    int32_t level_, face_;
    void* texels_;
};

// Null means that no message applies and the reading goes on, as for type 2, the uncompressed
// true-colour image that saveTga writes.
const char* tgaTypeMessage(uint8_t type) {
    switch (type) {
        case 0: return "No image data included.";
        case 1: return "Uncompressed, color-mapped images are not supported.";
        case 3: return "Uncompressed, black and white images are not supported.";
        case 9: return "Runlength encoded color-mapped images are not supported.";
        case 10: return "Runlength encoded RGB images are not supported.";
        case 11: return "Compressed, black and white images are not supported.";
        case 32:
            return "Compressed color-mapped data, using Huffman, Delta, and runlength encoding are "
                   "not supported.";
        case 33:
            return "Compressed color-mapped data, using Huffman, Delta, and runlength encoding.  "
                   "4-pass quadtree-type process are not supported.";
        default: return nullptr;
    }
}

// Bytes per texel of a volume's slices; 0 for formats a volume cannot have.
int32_t volumeTexelBytes(int32_t format) {
    using namespace ImageFormat;
    // Volume slices go from the file into the texture as raw bytes, without a codec, so only
    // formats with a fixed whole number of bytes per texel are listed.
    switch (format) {
        case r5g6b5:
        case a1r5g5b5:
        case a4r4g4b4:
        case l16: return 2;
        case a8r8g8b8: return 4;
        default: return 0;
    }
}

// One texel of level t from the 2 x 2 texels of the level above, channel bytes over 255.
uint32_t averageWords(const uint32_t* above, int32_t aboveWidth, int32_t x, int32_t y) {
    // Texel (3, 1) of the new level averages columns 6 and 7 of rows 2 and 3 above. The caller
    // keeps x and y below half the upper size, rounded down, so the last column or row of an odd
    // size is never read.
    const uint32_t* top = above + size_t(2 * y) * size_t(aboveWidth) + size_t(2 * x);
    const uint32_t* bottom = top + aboveWidth;
    auto channel = [&](int shift) {
        // Each channel is averaged by itself, so no carry runs into its neighbour: bytes 10, 20,
        // 30 and 40 give 25/255.
        auto unit = [shift](uint32_t word) { return float((word >> shift) & 0xff) / 255; };
        return (unit(top[0]) + unit(top[1]) + unit(bottom[0]) + unit(bottom[1])) * 0.25f;
    };
    return Color{channel(24), channel(16), channel(8), channel(0)}.toUInt32();
}

}  // namespace

// Expects the service's file to be open already and closes it on success and on failure alike,
// because the closer stands outside the try block. Errors from the readers are thrown again with
// the image's name and extension, so the readers' own messages need not name the file.
RIMAGE::RIMAGE(IMAGE_SRV& service, std::string name, bool withTexture, bool tga)
    : service_(service), name_(std::move(name)) {
    FileCloser closer{service_};
    try {
        if (tga)
            readTga(withTexture);
        else
            readAtx(withTexture);
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple(formatString("The image \"%s%s\" cannot be read: %s",
                                                name_.c_str(), tga ? ".tga" : ".atx",
                                                error.what()));
    }
}

// Checks every header field that sizes or shifts depend on before anything is allocated, then
// branches: volumes go to readVolume, everything else to readFrames.
void RIMAGE::readAtx(bool withTexture) {
    uint8_t header[atxHeaderBytes];
    readHeader(service_, header, sizeof header);
    flags_ = uint32At(header + 8);
    width_ = int32_t(uint32At(header + 12));
    height_ = int32_t(uint32At(header + 16));
    format_ = int32_t(uint32At(header + 20));
    levelCount_ = int32_t(uint32At(header + 24));
    frameCount_ = int32_t(uint32At(header + 28));

    if (!hasCodec(format_))
        throw Base::Errors::Simple(formatString("format %d has no codec", format_));
    if (width_ < 1 || height_ < 1 || width_ > largestSide || height_ > largestSide)
        throw Base::Errors::Simple(formatString("a size of %d x %d texels", width_, height_));
    // The count is tested first, which keeps the shift between 0 and 15. Both sides must still
    // have a texel at the last level: a width of 8 allows four levels (8 >> 3 is 1) but not five
    // (8 >> 4 is 0).
    if (levelCount_ < 1 || levelCount_ > imageMaxLevels || (width_ >> (levelCount_ - 1)) == 0 ||
        (height_ >> (levelCount_ - 1)) == 0)
        throw Base::Errors::Simple(
            formatString("%d levels do not fit a %d x %d image", levelCount_, width_, height_));
    if (frameCount_ < 1) throw Base::Errors::Simple(formatString("%d frames", frameCount_));
    // Widened before multiplying, since two sides of up to 2^24 texels would overflow 32 bits.
    if (format_ == ImageFormat::compressed && int64_t(width_) * height_ > compressedMaxTexels)
        throw Base::Errors::Simple(
            formatString("%d x %d texels are too many for format 8", width_, height_));

    if (flags_ & imageVolume) {
        if (!withTexture) throw Base::Errors::Simple("a volume is only read into a texture");
        readVolume();
        return;
    }
    if (withTexture && (format_ == ImageFormat::ergb || format_ == ImageFormat::r32f))
        throw Base::Errors::Simple(formatString("format %d has no texture format", format_));
    // Only a cube texture needs six square faces; read without textures, the faces are ordinary
    // frames of any number and shape.
    if (withTexture && (flags_ & imageCube) && (frameCount_ != 6 || width_ != height_))
        throw Base::Errors::Simple(
            formatString("a cube texture needs 6 square faces, not %d of %d x %d", frameCount_,
                         width_, height_));
    // Sums the levels the file stores for one frame. The check comes before readFrames sizes its
    // frame table, so a damaged frame count fails here instead of asking for a huge allocation.
    int64_t perFrame = 0;
    for (int32_t l = 0; l < codecLevels(); ++l)
        perFrame += storedLevelBytes(format_, width_ >> l, height_ >> l);
    requireBytes(perFrame, frameCount_);
    readFrames(withTexture, false, false);
}

void RIMAGE::readTga(bool withTexture) {
    uint8_t header[tgaHeaderBytes];
    readHeader(service_, header, sizeof header);
    if (const char* message = tgaTypeMessage(header[2])) throw Base::Errors::Simple(message);
    if (header[1] != 0) throw Base::Errors::Simple("palleted tga not supported");
    if (header[17] & 0x30) throw Base::Errors::Simple("only bottom-up oriented TGA is supported");
    // Two bytes, low one first, so a side is at most 65535 and needs no test against largestSide.
    width_ = header[12] | header[13] << 8;
    height_ = header[14] | header[15] << 8;
    const int32_t bitsPerPixel = header[16];
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw Base::Errors::Simple(
            formatString("TGA images of %d bits per pixel are not supported", bitsPerPixel));
    if (width_ == 0 || height_ == 0) throw Base::Errors::Simple("the TGA image is empty");
    // Texels of 24 bits have no format of their own here: they become A8R8G8B8, and the from24Bit
    // argument below tells the codec how the file stores them.
    format_ = bitsPerPixel == 16 ? ImageFormat::a1r5g5b5 : ImageFormat::a8r8g8b8;

    // The image identification field: not used.
    std::vector<uint8_t> identification(header[0]);
    // The field has 0 to 255 bytes and must be consumed although it is unused, because the texels
    // follow it directly; a colour map cannot lie between them, as it was refused above.
    if (service_.read(identification.data(), int32_t(identification.size())) != header[0])
        throw Base::Errors::Simple("the file ends inside the image identification field");
    requireBytes(int64_t(width_) * height_ * (bitsPerPixel / 8), 1);
    readFrames(withTexture, true, bitsPerPixel == 24);
}

void RIMAGE::requireBytes(int64_t perFrame, int64_t frames) const {
    const int64_t left = service_.bytesLeft();
    // Divides instead of multiplying, so a large frame count cannot overflow. With 2500 bytes left
    // and 1000 per frame the quotient is 2, and 3 frames are refused. The first test also keeps a
    // size of zero from being a divisor.
    if (perFrame > 0 && frames > left / perFrame)
        throw Base::Errors::Simple(
            formatString("%lld frames of at least %lld bytes do not fit in the %lld bytes left",
                         static_cast<long long>(frames), static_cast<long long>(perFrame),
                         static_cast<long long>(left)));
}

Base::RCRef<IResTexture> RIMAGE::makeTexture(int32_t depth, bool cube, bool volume) {
    Base::RCRef<IResTexture> texture =
        service_.createTexture(width_, height_, depth, levelCount_, format_, cube, volume);
    if (!texture)
        throw Base::Errors::Simple(
            formatString("the device cannot make a %d x %d texture of %d levels in format %d",
                         width_, height_, levelCount_, format_));
    hasTexture_ = true;
    return texture;
}

// Follows the file's order: all levels of frame 0, largest first, then those of frame 1. The
// codecs read straight from the open file, so the two loops cannot be exchanged. The frames of a
// cube share one texture and use their index as the face; other textured frames get a texture
// each.
void RIMAGE::readFrames(bool withTexture, bool tga, bool from24Bit) {
    const bool cube = withTexture && (flags_ & imageCube);
    Base::RCRef<IResTexture> cubeTexture;
    if (cube) cubeTexture = makeTexture(0, true, false);
    frames_.resize(size_t(frameCount_));
    for (int32_t f = 0; f < frameCount_; ++f) {
        ImageFrame& frame = frames_[size_t(f)];
        const int32_t face = cube ? f : -1;
        if (withTexture && format_ == ImageFormat::compressed) {
            readCompressedLevels(frame, face, cubeTexture);
            continue;
        }
        if (withTexture) frame.texture = cube ? cubeTexture : makeTexture(0, false, false);
        for (int32_t l = 0; l < codecLevels(); ++l) {
            frame.levels[size_t(l)] =
                createCodec(format_, width_ >> l, height_ >> l, service_, tga, from24Bit);
            if (withTexture)
                readLevelIntoTexture(frame, l, face);
            else
                frame.levels[size_t(l)]->load(nullptr);
        }
    }
}

void RIMAGE::readLevelIntoTexture(ImageFrame& frame, int32_t level, int32_t face) {
    // Held until the method returns, also when the codec throws, so the level does not stay locked
    // after a failed read.
    LockedLevel locked(service_, *frame.texture, level, face);
    TEXIMAGE& codec = *frame.levels[size_t(level)];
    if (format_ != ImageFormat::afrfgfbf) {
        codec.load(locked.bytes());
        return;
    }
    // Float texels have no texture format of their own: the texture holds them as A8R8G8B8.
    DTXAFRFGFBF floats(codec.getWidth(), codec.getHeight(), service_);
    // Null makes the codec keep the texels itself, where getPixel finds them for the conversion
    // below.
    floats.load(nullptr);
    uint32_t* words = locked.words();
    for (int32_t y = 0; y < codec.getHeight(); ++y)
        for (int32_t x = 0; x < codec.getWidth(); ++x)
            *words++ = floats.getPixel(x, y).saturate().toUInt32();
}

// Level 0 is decoded first, so that a bad codestream fails before the texture's memory is
// taken; the further levels are 2 x 2 averages, made on a copy.
void RIMAGE::readCompressedLevels(ImageFrame& frame, int32_t face,
                                  const Base::RCRef<IResTexture>& cubeTexture) {
    frame.levels[0] = createCodec(format_, width_, height_, service_);
    const size_t texels = size_t(width_) * size_t(height_);
    // Not cleared: the decoder writes every texel, and clearing a large image costs as much.
    const auto scratch = std::make_unique_for_overwrite<uint32_t[]>(texels);
    frame.levels[0]->load(scratch.get());
    frame.texture = cubeTexture ? cubeTexture : makeTexture(0, false, false);
    {
        // The inner block ends this lock before the next level is locked.
        LockedLevel level0(service_, *frame.texture, 0, face);
        std::memcpy(level0.words(), scratch.get(), texels * 4);
    }
    int32_t aboveWidth = width_;
    // Each pass reads the level above from scratch, not from the texture, and leaves its own level
    // there for the next pass.
    for (int32_t t = 1; t < levelCount_; ++t) {
        const int32_t w = width_ >> t, h = height_ >> t;
        LockedLevel level(service_, *frame.texture, t, face);
        // In place: texel (x, y) is written after its four sources, and never over a later one.
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t word = averageWords(scratch.get(), aboveWidth, x, y);
                // With a 4 x 4 level above, texel (0, 1) goes to index 2, which texel (1, 0) has
                // already read together with 3, 6 and 7.
                scratch[size_t(y) * size_t(w) + size_t(x)] = word;
                level.words()[size_t(y) * size_t(w) + size_t(x)] = word;
            }
        }
        // Scratch rows are now packed at the new width. It must be the real width, not 2 x w: a
        // row of 5 texels gives 2, but the next row still starts 5 further on.
        aboveWidth = w;
    }
}

// Slice s of the file is slice s >> l of level l when s is a multiple of 2^l; the file's other
// slices of that level are read and dropped.
void RIMAGE::readVolume() {
    // Each slice in the file carries all its levels, so the bytes for one slice are summed over
    // the levels and checked against the slice count before the texture is made.
    const int32_t texelBytes = volumeTexelBytes(format_);
    if (texelBytes == 0)
        throw Base::Errors::Simple(formatString("a volume cannot be in format %d", format_));
    int64_t perSlice = 0;
    for (int32_t l = 0; l < levelCount_; ++l)
        perSlice += int64_t(width_ >> l) * (height_ >> l) * texelBytes;
    requireBytes(perSlice, frameCount_);

    Base::RCRef<IResTexture> texture = makeTexture(frameCount_, false, true);
    // All levels stay locked together, because the file changes level after every block. They are
    // held by pointer since a LockedLevel cannot be copied.
    std::vector<std::unique_ptr<LockedLevel>> levels;
    for (int32_t l = 0; l < levelCount_; ++l)
        levels.push_back(std::make_unique<LockedLevel>(service_, *texture, l, -1));
    std::vector<uint8_t> dropped;
    for (int32_t s = 0; s < frameCount_; ++s) {
        for (int32_t l = 0; l < levelCount_; ++l) {
            const int32_t levelDepth = std::max(frameCount_ >> l, 1);
            const size_t block = size_t(width_ >> l) * size_t(height_ >> l) * size_t(texelBytes);
            uint8_t* target;
            // With 8 slices, slice 4 fills slice 4 of level 0, 2 of level 1 and 1 of level 2,
            // while slice 2 is dropped at level 2. The second test matters for odd depths: of 5
            // slices level 1 keeps 2, so slice 4, which would become the third, is dropped.
            if (s % (1 << l) == 0 && (s >> l) < levelDepth) {
                target = levels[size_t(l)]->bytes() + size_t(s >> l) * block;
            } else {
                dropped.resize(block);
                target = dropped.data();
            }
            // Dropped blocks are read too, since the next block starts right after them.
            if (service_.read(target, int32_t(block)) != int32_t(block))
                throw Base::Errors::Simple("the file ends inside a slice");
        }
    }
    for (auto& level : levels) level.reset();  // in level order: the last one sends the volume
    // One frame stands for the whole volume and has a texture but no codec, while frameCount_
    // still holds the number of slices.
    frames_.resize(1);
    frames_[0].texture = texture;
}

void RIMAGE::save(bool asTga, float quality) {
    // Comes before the opening, so that a refused image leaves the file on disk alone.
    requirePixels("save");
    if (!service_.open(name_, true, asTga))
        throw Base::Errors::Simple(formatString("The image \"%s%s\" cannot be written",
                                                name_.c_str(), asTga ? ".tga" : ".atx"));
    FileCloser closer{service_};
    if (asTga)
        saveTga();
    else
        saveAtx(quality);
}

void RIMAGE::saveTga() {
    uint8_t header[tgaHeaderBytes] = {};
    // Type 2 is uncompressed true colour. Below, 32 bits per texel go with 8 in the descriptor
    // byte, the number of alpha bits; its origin bits stay clear, as readTga demands.
    header[2] = 2;
    header[12] = uint8_t(width_);
    header[13] = uint8_t(width_ >> 8);
    header[14] = uint8_t(height_);
    header[15] = uint8_t(height_ >> 8);
    header[16] = 32;
    header[17] = 8;
    service_.write(header, sizeof header);
    // Whatever the image's format, its texels pass through getPixel into a temporary 32-bit codec,
    // clamped to 0 to 1, and that codec writes them. Only level 0 of the current frame is reached
    // this way.
    DTXA8R8G8B8 pixels(width_, height_, service_, true, false);
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) pixels.setPixel(getPixel(x, y).saturate(), x, y);
    pixels.save(true, 0);
}

// Level l is given the ratio x 2 / (l + 2); only COMPRESSED, which stores level 0 alone, uses it.
void RIMAGE::saveAtx(float quality) {
    // Cleared first, so bytes 4 to 7, which get no field, are written as zeros. The other offsets
    // must stay the same as in readAtx.
    uint8_t header[atxHeaderBytes] = {};
    std::memcpy(header, atxTag, sizeof atxTag);
    putUInt32(header + 8, flags_);
    putUInt32(header + 12, uint32_t(width_));
    putUInt32(header + 16, uint32_t(height_));
    putUInt32(header + 20, uint32_t(format_));
    putUInt32(header + 24, uint32_t(levelCount_));
    putUInt32(header + 28, uint32_t(frameCount_));
    service_.write(header, sizeof header);
    // Frames outside and levels inside, the order in which readFrames takes them back; both use
    // codecLevels, so they agree on how many levels are stored.
    for (const ImageFrame& frame : frames_)
        for (int32_t l = 0; l < codecLevels(); ++l)
            frame.levels[size_t(l)]->save(false, quality * 2 / float(l + 2));
}

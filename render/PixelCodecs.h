#pragma once

#include "render/TEXIMAGE.h"

#include <array>
#include <cstring>

// The codecs whose stored form is one texel after another, rows top to bottom. Writes keep every
// channel inside its own bit field: a channel out of range is clamped to the field, so it never
// spills into the next one.

// Colour and alpha of one texel; rows are written bottom-up on request.
template <class Texel>
class TexelCodec : public TEXIMAGE {
public:
    using TEXIMAGE::TEXIMAGE;

    void load(void* destination) override {
        readStored(destination ? destination : buffer(), byteCount());
    }
    void save(bool bottomUp, float) override {
        const uint8_t* source = buffer();
        if (!bottomUp) {
            writeStored(source, byteCount());
            return;
        }
        for (int32_t row = height_ - 1; row >= 0; --row)
            writeStored(source + size_t(row) * rowBytes(), rowBytes());
    }

protected:
    size_t rowBytes() const { return size_t(width_) * sizeof(Texel); }
    size_t byteCount() const { return rowBytes() * size_t(height_); }
    uint8_t* buffer() {
        if (pixels_.empty()) pixels_.assign(byteCount(), 0);
        return pixels_.data();
    }
    Texel texel(int32_t x, int32_t y) const {
        Texel value{};
        if (!pixels_.empty()) std::memcpy(&value, pixels_.data() + offset(x, y), sizeof(Texel));
        return value;
    }
    void setTexel(int32_t x, int32_t y, const Texel& value) {
        std::memcpy(buffer() + offset(x, y), &value, sizeof(Texel));
    }

private:
    size_t offset(int32_t x, int32_t y) const {
        return (size_t(y) * size_t(width_) + size_t(x)) * sizeof(Texel);
    }
};

// 16-bit 5:6:5 colour. Green keeps 5 significant bits in the top of its 6-bit field.
class DTXR5G6B5 : public TexelCodec<uint16_t> {
public:
    using TexelCodec::TexelCodec;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;
};

// 16-bit 1:5:5:5. From a TGA file the rows come bottom-up and every texel is opaque.
class DTXA1R5G5B5 : public TexelCodec<uint16_t> {
public:
    DTXA1R5G5B5(int32_t width, int32_t height, IMAGE_SRV& service, bool tga)
        : TexelCodec(width, height, service), tga_(tga) {}
    void load(void* destination) override;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;

private:
    bool tga_;
};

class DTXA4R4G4B4 : public TexelCodec<uint16_t> {
public:
    using TexelCodec::TexelCodec;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;
};

// 32-bit 8:8:8:8. From a TGA file the rows come bottom-up, from 24 bits as blue, green, red
// bytes with an opaque alpha.
class DTXA8R8G8B8 : public TexelCodec<uint32_t> {
public:
    DTXA8R8G8B8(int32_t width, int32_t height, IMAGE_SRV& service, bool tga, bool from24Bit)
        : TexelCodec(width, height, service), tga_(tga), from24Bit_(from24Bit) {}
    void load(void* destination) override;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;

private:
    bool tga_;
    bool from24Bit_;
};

// Four floats: alpha, red, green, blue.
class DTXAFRFGFBF : public TexelCodec<std::array<float, 4>> {
public:
    using TexelCodec::TexelCodec;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;
};

// Shared-exponent colour: exponent in the top byte, then red, green and blue mantissas. Alpha
// is not stored.
class ERGB : public TexelCodec<uint32_t> {
public:
    using TexelCodec::TexelCodec;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;
};

// Logarithmic luminance: v stands for 2^(64 v / 65535) - 1, written from red.
class L16 : public TexelCodec<uint16_t> {
public:
    using TexelCodec::TexelCodec;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;
};

// One float, written from red, read into red, green and blue.
class R32F : public TexelCodec<float> {
public:
    using TexelCodec::TexelCodec;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;
};

// The 5:6:5 rule that the DXT codecs share: reading masks green's lowest bit, writing leaves
// it 0.
Color decode565(uint16_t word);
uint16_t encode565(const Color& colour);

// value x scale truncated toward zero, clamped to 0..maximum (NaN gives 0).
uint32_t toField(float value, float scale, uint32_t maximum);

#pragma once

#include "render/IMAGE.h"
#include "render/IResTexture.h"
#include "render/TEXIMAGE.h"

#include <array>
#include <string>
#include <vector>

class IMAGE_SRV;

// The image library's image. Level l of every frame measures (width >> l) x (height >> l).
class RIMAGE : public IMAGE {
public:
    // A blank image of fresh codecs (level 0 only for COMPRESSED), no textures, frame rate 1.
    // Throws Base::Errors::Simple for a format without codec or counts that do not fit.
    RIMAGE(IMAGE_SRV& service, std::string name, int32_t width, int32_t height, int32_t format,
           int32_t levelCount, int32_t frameCount);
    // Reads the file the service has open, a .tga file when tga is set, else an .atx file, and
    // closes it. With textures every level goes straight into the frames' device textures and
    // the codecs keep no pixels. Throws Base::Errors::Simple naming the file when it is short,
    // corrupt or of a kind the library does not read.
    RIMAGE(IMAGE_SRV& service, std::string name, bool withTexture, bool tga);
    ~RIMAGE() override;

    const char* getName() const override { return name_.c_str(); }
    void setName(const char* name) override { name_ = name; }
    uint32_t getFlags() const override { return flags_; }
    void setFlags(uint32_t flags) override { flags_ = flags; }
    int32_t getFormat() const override { return format_; }
    int32_t getWidth() const override { return width_; }
    int32_t getHeight() const override { return height_; }
    void buildMipmaps(int32_t maxLevels) override;
    int32_t getLevelCount() const override { return levelCount_; }
    int32_t getFrameCount() const override;
    int32_t setFrame(int32_t index) override;
    void setFrameRate(float rate) override { frameRate_ = rate; }
    float getFrameRate() const override { return frameRate_; }
    void setFrameCount(int32_t count) override;
    void save(bool asTga, float quality) override;
    std::unique_ptr<IMAGE> convert(int32_t format, const PixelFilter& filter) override;
    Color getPixelRaw(int32_t, int32_t) override { return {}; }
    Color getPixel(int32_t x, int32_t y) override;
    Color sample(float u, float v, int32_t mode) override;
    void setPixelRaw(const Color&, int32_t, int32_t) override {}
    void addSample(const Color& colour, float u, float v, int32_t mode) override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;
    void setCubeFace(int32_t face) override;
    int32_t getCubeFace() const override { return current_ % 6; }
    IResTexture* getTexture() override;

    // Whether the image was made with textures.
    bool hasTexture() const { return hasTexture_; }
    // The codec of a level of a frame; null where the frame keeps none.
    TEXIMAGE* codec(int32_t frame, int32_t level) const;

private:
    struct ImageFrame {
        std::array<std::unique_ptr<TEXIMAGE>, imageMaxLevels> levels;
        Base::RCRef<IResTexture> texture;
    };

    // Levels that hold codecs: only level 0 in COMPRESSED.
    int32_t codecLevels() const;
    ImageFrame blankFrame() const;
    // Throws for operations that need the texels of an image made with textures.
    void requirePixels(const char* operation) const;

    // Reading, in ImageFiles.cpp.
    void readAtx(bool withTexture);
    void readTga(bool withTexture);
    void readVolume();
    void readFrames(bool withTexture, bool tga, bool from24Bit);
    // Into the cube texture at that face, or into a texture of its own when there is none.
    void readCompressedLevels(ImageFrame& frame, int32_t face,
                              const Base::RCRef<IResTexture>& cubeTexture);
    void readLevelIntoTexture(ImageFrame& frame, int32_t level, int32_t face);
    void requireBytes(int64_t perFrame, int64_t frames) const;
    Base::RCRef<IResTexture> makeTexture(int32_t depth, bool cube, bool volume);
    void saveTga();
    void saveAtx(float quality);

    IMAGE_SRV& service_;
    std::string name_;
    std::vector<ImageFrame> frames_;
    bool hasTexture_ = false;
    int32_t current_ = 0;
    float frameRate_ = 1.0f;
    uint32_t flags_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t format_ = 0;
    int32_t levelCount_ = 1;
    int32_t frameCount_ = 1;  // a volume's depth
};

#pragma once

#include "platform/MovieWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// The video file the render device records into: frames of the device's size at 25 frames per
// second, 32 or 16 bits per pixel, rows bottom-up and padded to 4 bytes.
class AVI {
public:
    static constexpr int32_t framesPerSecond = 25;

    // Replaces an existing file; throws Base::Errors::Simple when it cannot be created.
    AVI(bool bpp32, int32_t width, int32_t height, const std::string& path = "movie.avi");
    // Finishes the file quietly; call close() to hear about a failure.
    virtual ~AVI() = default;
    AVI(const AVI&) = delete;
    AVI& operator=(const AVI&) = delete;

    // One frame of pixels, top row first, pitch bytes apart (pitch may exceed rowBytes). Throws
    // Base::Errors::Simple when the frame cannot be written.
    void writeFrame(int32_t pitch, const uint8_t* pixels);
    // Finishes the file; throws Base::Errors::Simple when that fails.
    void close();

    int32_t frameIndex() const { return frameIndex_; }
    int32_t rowBytes() const { return rowBytes_; }
    int32_t bitsPerPixel() const { return bpp32_ ? 32 : 16; }
    int32_t imageSize() const { return height_ * rowBytes_; }

private:
    Platform::MovieWriter writer_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t frameIndex_ = 0;
    int32_t rowBytes_ = 0;
    bool bpp32_ = false;
    std::vector<uint8_t> buffer_;
};

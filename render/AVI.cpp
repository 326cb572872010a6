/*
 * Flips device frames into bottom-up rows in one reused buffer and hands them to the movie writer,
 * throwing with the writer's message when opening, writing or closing fails.
 */
#include "render/AVI.h"

#include "core/base/Errors.h"

#include <algorithm>
#include <cstring>

AVI::AVI(bool bpp32, int32_t width, int32_t height, const std::string& path)
    : width_(width), height_(height), bpp32_(bpp32) {
    // Rounds a row up to whole 32-bit words: 101 pixels of 16 bits are 1616 bits, so 51 words or
    // 204 bytes, 2 of them padding. imageSize() depends on this, so the buffer is sized
    // afterwards.
    rowBytes_ = (width * bitsPerPixel() + 31) / 32 * 4;
    buffer_.resize(size_t(imageSize()));
    if (!writer_.open(path, width, height, framesPerSecond,
                      bpp32 ? Platform::MoviePixels::X8R8G8B8 : Platform::MoviePixels::R5G6B5,
                      "HollowDeneVideo"))
        throw Base::Errors::Simple("AVI: " + writer_.lastError());
}

void AVI::writeFrame(int32_t pitch, const uint8_t* pixels) {
    // The file holds rows bottom-up; padding of the source rows is dropped.
    size_t used = size_t(std::min(pitch, width_ * bitsPerPixel() / 8));
    for (int32_t row = 0; row < height_; ++row)
        std::memcpy(buffer_.data() + size_t(row) * size_t(rowBytes_),
                    pixels + size_t(height_ - 1 - row) * size_t(pitch), used);
    if (!writer_.writeFrame(buffer_.data(), rowBytes_))
        throw Base::Errors::Simple("AVI: " + writer_.lastError());
    // Counts written frames only, since a failed write has thrown before this.
    ++frameIndex_;
}

void AVI::close() {
    if (!writer_.close()) throw Base::Errors::Simple("AVI: " + writer_.lastError());
}

#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

// How the frames handed to a MovieWriter lay out their pixels.
enum class MoviePixels {
    X8R8G8B8,  // 32-bit words; stored as BGRA bytes with an opaque alpha
    R5G6B5,    // 16-bit words; stored as 24-bit BGR, since plain 16-bit AVI frames mean 5-5-5
};

// Writes an uncompressed AVI video stream (rawvideo, bottom-up rows as AVI players expect):
// one frame per call, at a fixed rate. Errors are returned as false with lastError() saying why;
// after an error the writer is closed.
class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Replaces an existing file. The stream name is what players show for the video stream.
    bool open(const std::string& path, int32_t width, int32_t height, int32_t framesPerSecond,
              MoviePixels pixels, const std::string& streamName);
    // One frame of height rows, bottom row first, stride bytes apart.
    bool writeFrame(const uint8_t* pixels, int32_t stride);
    // Finishes the file (index and header sizes); does nothing when not open.
    bool close();
    bool isOpen() const;
    const std::string& lastError() const { return lastError_; }

private:
    struct Output;
    bool fail(const std::string& what, int code);

    std::unique_ptr<Output> output_;
    std::string lastError_;
};

}  // namespace Platform

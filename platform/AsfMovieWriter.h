#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

// The movies the game plays: WMV2 video at a fixed high quality and, when asked for, WMA2 sound at
// 48,000 Hz stereo, 128 kbit/s, in an ASF file.
struct AsfMovieFormat {
    int32_t width = 320;
    int32_t height = 240;
    int32_t framesPerSecond = 25;
    bool withAudio = true;
};

// Writes an ASF movie for the sample game and the tests. Video frames and audio may be handed in
// any alternation; the file interleaves them by time. Errors are returned as false with
// lastError() saying why; after an error the writer is closed. FFmpeg's log is quiet from open to
// close, as the video encoder warns on every sharp edge.
class AsfMovieWriter {
public:
    static constexpr int32_t audioRate = 48000;

    AsfMovieWriter();
    ~AsfMovieWriter();
    AsfMovieWriter(const AsfMovieWriter&) = delete;
    AsfMovieWriter& operator=(const AsfMovieWriter&) = delete;

    // Replaces an existing file.
    bool open(const std::string& path, const AsfMovieFormat& format);
    // One frame of 24-bit blue, green, red pixels, top row first, stride bytes apart.
    bool writeVideoFrame(const uint8_t* pixels, int32_t stride);
    // Interleaved 16-bit stereo samples. They are encoded a codec frame at a time; close pads the
    // last one with silence.
    bool writeAudio(const int16_t* samples, std::size_t sampleFrames);
    // Flushes the encoders and finishes the file; does nothing when not open.
    bool close();
    bool isOpen() const;
    // Samples per channel in one codec frame of the sound; 0 without sound.
    int32_t audioFrameSize() const;
    const std::string& lastError() const { return lastError_; }

private:
    struct Output;
    bool fail(const std::string& what, int code);

    std::unique_ptr<Output> output_;
    std::string lastError_;
};

}  // namespace Platform

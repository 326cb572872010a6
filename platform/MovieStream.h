#pragma once

#include "platform/FFmpegLibraries.h"

#include <string>

namespace Platform {

// One stream of a movie file with a demuxer and a decoder of its own, so that the video and the
// sound of one movie advance independently, as each is asked for. Not thread-safe.
class MovieStream {
public:
    explicit MovieStream(const FFmpeg& functions) : ff_(functions) {}
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    // Opens the file and its first stream of that kind with a decoder. False with a reason when
    // the file, the stream or its decoder is missing.
    bool open(const std::string& path, AVMediaType kind, std::string& error);
    // The next decoded frame (valid until the next call), or null at the end of the stream. A
    // packet the decoder refuses is passed over; the decoder is flushed at the end of the file,
    // so that the frames it still holds come out.
    AVFrame* nextFrame();
    // Back to the first packet of the file; false when the file no longer opens.
    bool rewind();

    // Whether the file holds a stream of that kind as well.
    bool has(AVMediaType kind) const;
    // After a successful open: the stream's parameters, and its 1-based number in the file.
    const AVCodecParameters* parameters() const { return stream_->codecpar; }
    int number() const { return stream_->index + 1; }

private:
    bool openFile(std::string& error);
    // Whether the file's header alone names the codec and the frame size or sound format of its
    // best stream of that kind.
    bool headerDescribes(AVMediaType kind) const;
    void close();

    const FFmpeg& ff_;
    std::string path_;
    AVMediaType kind_ = AVMEDIA_TYPE_UNKNOWN;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool draining_ = false;  // the end of the file was sent to the decoder
};

}  // namespace Platform

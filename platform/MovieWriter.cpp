/*
 * Writes raw video frames into an AVI file through FFmpeg. open builds the muxer, the stream and,
 * for 16-bit input, a converter, and writes the header; writeFrame wraps each picture in a packet
 * stamped with its frame number; close adds the trailer. All the state of a movie sits in one
 * Output object whose presence means the writer is open, and an error on the way goes through
 * fail, which destroys that object.
 */
#include "platform/MovieWriter.h"

#include "platform/FFmpegLibraries.h"

#include <cstring>
#include <vector>

namespace Platform {

// Owns the muxer, the file handle and the converter of one movie, so that resetting the pointer
// releases everything whichever step failed.
struct MovieWriter::Output {
    explicit Output(const FFmpeg& functions) : ff(functions) {}

    const FFmpeg& ff;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    SwsContext* converter = nullptr;  // only for 16-bit input
    int32_t width = 0;
    int32_t height = 0;
    // Of the stored pixels, which for 16-bit input are wider than those handed in.
    int32_t frameBytesPerRow = 0;
    int32_t framesPerSecond = 0;
    int64_t frameIndex = 0;
    // Tells close whether a trailer may be written: FFmpeg allows one after a successful header.
    bool headerWritten = false;

    ~Output() {
        ff.sws_freeContext(converter);
        if (format) {
            // Freeing the muxer's context does not close its file, so that goes first. The call
            // also nulls the pointer and accepts null, which covers a file close has already
            // closed.
            ff.avio_closep(&format->pb);
            ff.avformat_free_context(format);
        }
    }
};

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter() { close(); }

bool MovieWriter::isOpen() const { return output_ != nullptr; }

bool MovieWriter::fail(const std::string& what, int code) {
    lastError_ = what;
    // Only FFmpeg's own calls give codes, and only once the output is made.
    if (code < 0 && output_) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        output_->ff.av_strerror(code, text, sizeof text);
        lastError_ += std::string(": ") + text;
    }
    // Comes after the message is built, because the error text is fetched through the function
    // table the output refers to.
    output_.reset();
    return false;
}

bool MovieWriter::open(const std::string& path, int32_t width, int32_t height,
                       int32_t framesPerSecond, MoviePixels pixels,
                       const std::string& streamName) {
    // A movie still open is finished first, so one writer can make several files in turn.
    close();
    lastError_.clear();
    if (width <= 0 || height <= 0 || framesPerSecond <= 0)
        return fail("cannot write " + path + ": bad frame size or rate", 0);

    std::string error;
    const FFmpeg* functions = ffmpeg(error);
    if (!functions) return fail("cannot write " + path + ": " + error, 0);
    output_ = std::make_unique<Output>(*functions);
    Output& out = *output_;
    const FFmpeg& ff = out.ff;
    out.width = width;
    out.height = height;
    out.framesPerSecond = framesPerSecond;
    int code = ff.avformat_alloc_output_context2(&out.format, nullptr, "avi", path.c_str());
    if (code < 0) return fail("cannot write " + path, code);

    AVPixelFormat stored = pixels == MoviePixels::X8R8G8B8 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    // A row of 640 pixels takes 2560 bytes from 32-bit input and 1920 from 16-bit input, which is
    // stored as 24-bit.
    out.frameBytesPerRow = width * (pixels == MoviePixels::X8R8G8B8 ? 4 : 3);
    if (pixels == MoviePixels::R5G6B5) {
        // Source and destination have the same size, so point sampling changes the pixel format
        // without filtering.
        out.converter = ff.sws_getContext(width, height, AV_PIX_FMT_RGB565LE, width, height,
                                          AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
        if (!out.converter) return fail("cannot write " + path + ": no 16-bit converter", 0);
    }

    out.stream = ff.avformat_new_stream(out.format, nullptr);
    if (!out.stream) return fail("cannot write " + path + ": no video stream", 0);
    AVCodecParameters* parameters = out.stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters->codec_tag = 0;
    parameters->format = stored;
    parameters->width = width;
    parameters->height = height;
    // 1920 / 640 * 8 gives 24 bits; 2560 / 640 * 8 gives 32.
    parameters->bits_per_coded_sample = out.frameBytesPerRow / width * 8;
    out.stream->time_base = AVRational{1, framesPerSecond};
    out.stream->avg_frame_rate = AVRational{framesPerSecond, 1};
    ff.av_dict_set(&out.stream->metadata, "title", streamName.c_str(), 0);

    code = ff.avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) return fail("cannot write " + path, code);
    AVDictionary* options = nullptr;
    // Tells the AVI muxer that the rows come bottom-up, the order writeFrame is given them in.
    ff.av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    code = ff.avformat_write_header(out.format, &options);
    // The muxer leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    ff.av_dict_free(&options);
    if (code < 0) return fail("cannot write " + path, code);
    out.headerWritten = true;
    return true;
}

bool MovieWriter::writeFrame(const uint8_t* pixels, int32_t stride) {
    if (!output_) return false;
    Output& out = *output_;
    const FFmpeg& ff = out.ff;
    AVPacket* packet = ff.av_packet_alloc();
    // A failed allocation becomes an error code, so it takes the same way out as a failed write;
    // av_packet_free accepts null.
    int code =
        packet ? ff.av_new_packet(packet, out.frameBytesPerRow * out.height) : AVERROR(ENOMEM);
    if (code >= 0) {
        if (out.converter) {
            uint8_t* destination[1] = {packet->data};
            int destinationStride[1] = {out.frameBytesPerRow};
            ff.sws_scale(out.converter, &pixels, &stride, 0, out.height, destination,
                         destinationStride);
        } else {
            // Row by row, because the caller's stride may be larger than the packed row in the
            // packet.
            for (int32_t row = 0; row < out.height; ++row)
                std::memcpy(packet->data + size_t(row) * size_t(out.frameBytesPerRow),
                            pixels + size_t(row) * size_t(stride), size_t(out.frameBytesPerRow));
            // The fourth byte of an X8R8G8B8 pixel is undefined; players that honour it as
            // alpha would show a cleared back buffer as transparent.
            for (int i = 3; i < packet->size; i += 4) packet->data[i] = 0xff;
        }
        packet->stream_index = out.stream->index;
        // Counted in frames until the rescale below: at 25 frames a second, frame 50 stands for
        // second 2 in whatever unit the muxer chose.
        packet->pts = packet->dts = out.frameIndex;
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        // The muxer may have changed the stream's time base while writing the header.
        ff.av_packet_rescale_ts(packet, AVRational{1, out.framesPerSecond}, out.stream->time_base);
        // The packet still belongs to this function afterwards and is freed below.
        code = ff.av_write_frame(out.format, packet);
    }
    ff.av_packet_free(&packet);
    if (code < 0) return fail("cannot write a movie frame", code);
    ++out.frameIndex;
    return true;
}

bool MovieWriter::close() {
    if (!output_) return true;
    const FFmpeg& ff = output_->ff;
    // The trailer goes before the file is closed, since the muxer writes the index and corrects
    // the sizes in the header then.
    int code = output_->headerWritten ? ff.av_write_trailer(output_->format) : 0;
    if (code >= 0 && output_->format->pb) code = ff.avio_closep(&output_->format->pb);
    // After a trailer error the file is still open here; the output's destructor closes it.
    if (code < 0) return fail("cannot finish the movie", code);
    output_.reset();
    return true;
}

}  // namespace Platform

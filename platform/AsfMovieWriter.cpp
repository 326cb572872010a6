/*
 * Encodes raw pictures and 16-bit sound through dynamically loaded FFmpeg functions and muxes the
 * packets into one ASF file. Opening builds encoders, streams and reusable frames before it writes
 * the header; each write then fills a frame, stamps it and sends it through a shared encode step.
 * Closing pads the last sound frame, drains both encoders and only then writes the trailer. All
 * FFmpeg state lives in one owned object, whose presence means that the writer is open.
 */
#include "platform/AsfMovieWriter.h"

#include "platform/FFmpegLibraries.h"

#include <algorithm>

namespace Platform {

namespace {

constexpr int64_t audioBitRate = 128000;
constexpr int videoQuantiser = 2;  // fixed, near the best the codec allows

}  // namespace

// Owns everything one movie needs from FFmpeg. Pointers stay null until open reaches them, and the
// free functions accept null, so destruction also works after a half-finished open.
struct AsfMovieWriter::Output {
    const FFmpeg& ff;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    // This initialiser already calls through ff, so ff must stay declared before it.
    AVPacket* packet = ff.av_packet_alloc();
    SwsContext* converter = nullptr;
    // Both clocks count in their encoder's time base: one tick per picture here, one per sample
    // for the sound.
    int64_t videoPts = 0;
    int64_t audioPts = 0;
    int32_t soundFill = 0;  // samples per channel already in the sound frame
    // Read while the members are initialised, thus before the constructor body silences the log.
    const int savedLogLevel = ff.av_log_get_level();

    explicit Output(const FFmpeg& functions) : ff(functions) { ff.av_log_set_level(AV_LOG_QUIET); }
    ~Output() {
        ff.sws_freeContext(converter);
        ff.av_packet_free(&packet);
        ff.av_frame_free(&picture);
        ff.av_frame_free(&sound);
        ff.avcodec_free_context(&video);
        ff.avcodec_free_context(&audio);
        if (format) {
            // The file handle hangs on the format context, so it is closed before the context is
            // freed. After a successful close it is already null and this does nothing.
            ff.avio_closep(&format->pb);
            ff.avformat_free_context(format);
        }
        ff.av_log_set_level(savedLogLevel);
    }

    // Sends a frame (null: the end) and writes every packet the encoder has ready.
    int encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        int code = ff.avcodec_send_frame(codec, frame);
        while (code >= 0) {
            code = ff.avcodec_receive_packet(codec, packet);
            // Neither code is an error: the encoder wants another frame, or it is fully drained
            // after the null frame.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return 0;
            if (code < 0) return code;
            // Writing the header may change the stream's time base. With a stream base of 1/1000,
            // picture 3 at 25 frames per second goes from 3 to 120.
            ff.av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            code = ff.av_interleaved_write_frame(format, packet);
        }
        return code;
    }

    // Callers stamp the frame with audioPts first; the clock then moves on by the samples filled
    // in, and the zero fill marks the frame as free to start anew.
    int sendSound() {
        int code = encode(audio, audioStream, sound);
        audioPts += soundFill;
        soundFill = 0;
        return code;
    }
};

AsfMovieWriter::AsfMovieWriter() = default;

// Defined here, where Output is a complete type, as the unique_ptr needs that to delete it. A
// movie still open is finished, but a failure can no longer be reported.
AsfMovieWriter::~AsfMovieWriter() { close(); }

bool AsfMovieWriter::isOpen() const { return output_ != nullptr; }

int32_t AsfMovieWriter::audioFrameSize() const {
    return output_ && output_->audio ? output_->audio->frame_size : 0;
}

// Builds the message before dropping the output, since the error text is fetched through it. The
// reset also invalidates any reference a caller holds to the output, so callers return at once.
bool AsfMovieWriter::fail(const std::string& what, int code) {
    lastError_ = what;
    // Only FFmpeg's own calls give codes, and only once the output is made.
    if (code < 0 && output_) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        output_->ff.av_strerror(code, text, sizeof text);
        lastError_ += std::string(": ") + text;
    }
    output_.reset();
    return false;
}

bool AsfMovieWriter::open(const std::string& path, const AsfMovieFormat& movie) {
    // Finishes a movie still being written; an error from that is cleared by the next line.
    close();
    lastError_.clear();
    const std::string failure = "cannot write " + path;
    if (movie.width <= 0 || movie.height <= 0 || movie.framesPerSecond <= 0)
        return fail(failure + ": bad frame size or rate", 0);

    std::string error;
    const FFmpeg* functions = ffmpeg(error);
    if (!functions) return fail(failure + ": " + error, 0);
    output_ = std::make_unique<Output>(*functions);
    Output& out = *output_;
    const FFmpeg& ff = out.ff;
    int code = ff.avformat_alloc_output_context2(&out.format, nullptr, "asf", path.c_str());
    if (code < 0) return fail(failure, code);
    // Such a container stores codec headers once for the whole stream. The encoders must be told
    // before they are opened, because they produce those headers on opening.
    const bool globalHeader = out.format->oformat->flags & AVFMT_GLOBALHEADER;

    const AVCodec* videoCodec = ff.avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!videoCodec || !out.packet) return fail(failure + ": no WMV2 encoder", 0);
    out.video = ff.avcodec_alloc_context3(videoCodec);
    out.video->width = movie.width;
    out.video->height = movie.height;
    // One tick is one picture: at 25 frames per second, picture 50 falls at 2 seconds.
    out.video->time_base = AVRational{1, movie.framesPerSecond};
    out.video->framerate = AVRational{movie.framesPerSecond, 1};
    out.video->pix_fmt = AV_PIX_FMT_YUV420P;
    out.video->flags |= AV_CODEC_FLAG_QSCALE | (globalHeader ? AV_CODEC_FLAG_GLOBAL_HEADER : 0);
    // FFmpeg takes this quality in lambda units, so the quantiser is scaled; the QSCALE flag above
    // makes the encoder use it.
    out.video->global_quality = FF_QP2LAMBDA * videoQuantiser;
    code = ff.avcodec_open2(out.video, videoCodec, nullptr);
    if (code < 0) return fail(failure + ": the video encoder refuses the format", code);
    out.videoStream = ff.avformat_new_stream(out.format, nullptr);
    if (!out.videoStream) return fail(failure + ": no video stream", 0);
    // Copied only after the encoder is open, so that the headers it generated come along.
    ff.avcodec_parameters_from_context(out.videoStream->codecpar, out.video);
    out.videoStream->time_base = out.video->time_base;

    out.picture = ff.av_frame_alloc();
    if (!out.picture) return fail(failure + ": out of memory", 0);
    out.picture->format = AV_PIX_FMT_YUV420P;
    out.picture->width = movie.width;
    out.picture->height = movie.height;
    code = ff.av_frame_get_buffer(out.picture, 0);
    if (code < 0) return fail(failure, code);
    // Source and target sizes are equal, so only the pixel format changes.
    out.converter = ff.sws_getContext(movie.width, movie.height, AV_PIX_FMT_BGR24, movie.width,
                                      movie.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                      nullptr, nullptr);
    if (!out.converter) return fail(failure + ": no colour converter", 0);

    if (movie.withAudio) {
        const AVCodec* audioCodec = ff.avcodec_find_encoder(AV_CODEC_ID_WMAV2);
        if (!audioCodec) return fail(failure + ": no WMA2 encoder", 0);
        out.audio = ff.avcodec_alloc_context3(audioCodec);
        out.audio->sample_rate = audioRate;
        // Planar floats: each channel has its own plane, which is why writeAudio separates the
        // interleaved samples.
        out.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        ff.av_channel_layout_default(&out.audio->ch_layout, 2);
        out.audio->bit_rate = audioBitRate;
        out.audio->time_base = AVRational{1, audioRate};
        if (globalHeader) out.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        code = ff.avcodec_open2(out.audio, audioCodec, nullptr);
        if (code < 0) return fail(failure + ": the audio encoder refuses the format", code);
        out.audioStream = ff.avformat_new_stream(out.format, nullptr);
        if (!out.audioStream) return fail(failure + ": no audio stream", 0);
        ff.avcodec_parameters_from_context(out.audioStream->codecpar, out.audio);
        out.audioStream->time_base = out.audio->time_base;

        out.sound = ff.av_frame_alloc();
        if (!out.sound) return fail(failure + ": out of memory", 0);
        out.sound->format = AV_SAMPLE_FMT_FLTP;
        // The encoder sets its frame size when it is opened, so the sound frame cannot be sized
        // earlier.
        out.sound->nb_samples = out.audio->frame_size;
        out.sound->sample_rate = audioRate;
        ff.av_channel_layout_copy(&out.sound->ch_layout, &out.audio->ch_layout);
        code = ff.av_frame_get_buffer(out.sound, 0);
        if (code < 0) return fail(failure, code);
    }

    // Opening truncates the file, so it waits until the encoders and frames are ready; a failure
    // before this point leaves an existing file untouched. The header comes last, as it describes
    // the streams added above.
    code = ff.avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) return fail(failure, code);
    code = ff.avformat_write_header(out.format, nullptr);
    if (code < 0) return fail(failure, code);
    return true;
}

bool AsfMovieWriter::writeVideoFrame(const uint8_t* pixels, int32_t stride) {
    if (!output_) return false;
    Output& out = *output_;
    const FFmpeg& ff = out.ff;
    // The encoder may still hold a reference to the previous picture; this gives the frame its own
    // buffer in that case.
    int code = ff.av_frame_make_writable(out.picture);
    if (code >= 0) {
        // Packed BGR has a single plane, so the addresses of the two parameters serve as the
        // one-element plane and stride arrays.
        ff.sws_scale(out.converter, &pixels, &stride, 0, out.picture->height, out.picture->data,
                     out.picture->linesize);
        out.picture->pts = out.videoPts++;
        code = out.encode(out.video, out.videoStream, out.picture);
    }
    if (code < 0) return fail("cannot write a movie frame", code);
    return true;
}

bool AsfMovieWriter::writeAudio(const int16_t* samples, std::size_t sampleFrames) {
    if (!output_ || !output_->audio) return false;
    Output& out = *output_;
    const FFmpeg& ff = out.ff;
    const int32_t frameSize = out.audio->frame_size;
    while (sampleFrames > 0) {
        // Checked only when a new frame begins, since the last one may still be referenced by the
        // encoder.
        if (out.soundFill == 0) {
            int code = ff.av_frame_make_writable(out.sound);
            if (code < 0) return fail("cannot write the movie's sound", code);
        }
        // Fetched in each round because making the frame writable can replace its buffers.
        auto* left = reinterpret_cast<float*>(out.sound->data[0]);
        auto* right = reinterpret_cast<float*>(out.sound->data[1]);
        // Takes what fits. With a frame size of 2048 and 2000 already filled, 100 new samples
        // split into 48 that complete the frame and 52 that start the next.
        const auto taken = std::min<std::size_t>(sampleFrames, size_t(frameSize - out.soundFill));
        for (std::size_t i = 0; i < taken; ++i) {
            // Scales to the range from -1 up to just below 1: -32768 becomes -1 and 16384 becomes
            // 0.5.
            left[out.soundFill] = float(samples[2 * i]) / 32768.0f;
            right[out.soundFill] = float(samples[2 * i + 1]) / 32768.0f;
            ++out.soundFill;
        }
        samples += 2 * taken;
        sampleFrames -= taken;
        if (out.soundFill == frameSize) {
            out.sound->pts = out.audioPts;
            int code = out.sendSound();
            if (code < 0) return fail("cannot write the movie's sound", code);
        }
    }
    return true;
}

bool AsfMovieWriter::close() {
    if (!output_) return true;
    Output& out = *output_;
    const FFmpeg& ff = out.ff;
    int code = 0;
    // A partly filled frame is completed with silence and sent whole; it must go before the audio
    // encoder is drained below.
    if (out.audio && out.soundFill > 0) {
        for (int channel = 0; channel < 2; ++channel)
            std::fill(reinterpret_cast<float*>(out.sound->data[channel]) + out.soundFill,
                      reinterpret_cast<float*>(out.sound->data[channel]) + out.audio->frame_size,
                      0.0f);
        out.sound->pts = out.audioPts;
        code = out.sendSound();
    }
    // The null frame makes an encoder release the packets it held back. Both encoders must be
    // drained before the trailer, which ends the file.
    if (code >= 0) code = out.encode(out.video, out.videoStream, nullptr);
    if (code >= 0 && out.audio) code = out.encode(out.audio, out.audioStream, nullptr);
    if (code >= 0) code = ff.av_write_trailer(out.format);
    // Closed here rather than left to the destructor, so that an error from the last buffered
    // writes reaches the caller.
    if (code >= 0) code = ff.avio_closep(&out.format->pb);
    if (code < 0) return fail("cannot finish the movie", code);
    output_.reset();
    return true;
}

}  // namespace Platform

/*
 * Demuxes one stream of a movie file and decodes it frame by frame. open picks the stream through
 * openFile and sets up the decoder; nextFrame then feeds packets until a frame comes out. rewind
 * opens the file anew but keeps the decoder, which is why the demuxer has a close of its own and
 * the decoder lives until the destructor.
 */
#include "platform/MovieStream.h"

namespace Platform {

MovieStream::~MovieStream() {
    // FFmpeg's close and free calls accept null pointers, so an object whose open failed halfway
    // is destroyed the same way.
    close();
    ff_.avcodec_free_context(&decoder_);
    ff_.av_packet_free(&packet_);
    ff_.av_frame_free(&frame_);
}

void MovieStream::close() {
    ff_.avformat_close_input(&format_);
    // The stream belongs to the demuxer just closed, and nextFrame takes null as the end.
    stream_ = nullptr;
}

bool MovieStream::open(const std::string& path, AVMediaType kind, std::string& error) {
    path_ = path;
    kind_ = kind;
    if (!openFile(error)) return false;
    const AVCodec* codec = ff_.avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!codec) {
        error = std::string("no decoder for its ") + ff_.av_get_media_type_string(kind) + " (" +
                    ff_.avcodec_get_name(stream_->codecpar->codec_id) + ")";
        return false;
    }
    decoder_ = ff_.avcodec_alloc_context3(codec);
    packet_ = ff_.av_packet_alloc();
    frame_ = ff_.av_frame_alloc();
    if (!decoder_ || !packet_ || !frame_) {
        error = "out of memory";
        return false;
    }
    // Every decode runs on the caller's thread, under the reader's lock.
    decoder_->thread_count = 1;
    // The decoder takes its own copy of the parameters, so it outlives the demuxer when rewind
    // closes that.
    if (ff_.avcodec_parameters_to_context(decoder_, stream_->codecpar) < 0 ||
            ff_.avcodec_open2(decoder_, codec, nullptr) < 0) {
        error = std::string("its ") + ff_.av_get_media_type_string(kind) + " cannot be decoded";
        return false;
    }
    return true;
}

bool MovieStream::openFile(std::string& error) {
    close();
    // Movies are ASF files: no other demuxer probes them, so a damaged file can never reach the
    // decoders of unrelated formats (libjxl crashes on some).
    const int opened =
        ff_.avformat_open_input(&format_, path_.c_str(), ff_.av_find_input_format("asf"), nullptr);
    if (opened < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        ff_.av_strerror(opened, reason, sizeof reason);
        error = std::string("it does not open as a movie (") + reason + ")";
        return false;
    }
    // Probing decodes packets of every stream: only worth it when the header leaves the wanted
    // stream's parameters open.
    if (!headerDescribes(kind_) && ff_.avformat_find_stream_info(format_, nullptr) < 0) {
        error = "its streams cannot be read";
        return false;
    }
    const int index = ff_.av_find_best_stream(format_, kind_, -1, -1, nullptr, 0);
    if (index < 0) {
        error = std::string("it has no ") + ff_.av_get_media_type_string(kind_);
        return false;
    }
    // Owned by format_; it stays valid until close.
    stream_ = format_->streams[index];
    // The demuxer passes the other streams over without handing out their packets.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (format_->streams[i] != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

bool MovieStream::headerDescribes(AVMediaType kind) const {
    const int index = ff_.av_find_best_stream(format_, kind, -1, -1, nullptr, 0);
    if (index < 0) return false;
    const AVCodecParameters* header = format_->streams[index]->codecpar;
    // A stream may be listed with its codec unknown; that sends openFile on to probing.
    if (header->codec_id == AV_CODEC_ID_NONE) return false;
    if (kind == AVMEDIA_TYPE_VIDEO) return header->width > 0 && header->height > 0;
    if (kind == AVMEDIA_TYPE_AUDIO)
        return header->sample_rate > 0 && header->ch_layout.nb_channels > 0;
    return false;
}

bool MovieStream::has(AVMediaType kind) const {
    return format_ && ff_.av_find_best_stream(format_, kind, -1, -1, nullptr, 0) >= 0;
}

AVFrame* MovieStream::nextFrame() {
    if (!stream_) return nullptr;
    for (;;) {
        const int received = ff_.avcodec_receive_frame(decoder_, frame_);
        if (received == 0) return frame_;
        // While packets remain, a result other than a frame or the end leads to feeding the next
        // packet; once draining, it ends the loop, since no more input can come.
        if (received == AVERROR_EOF || draining_) break;
        if (ff_.av_read_frame(format_, packet_) < 0) {
            // A null packet puts the decoder into draining mode, and the loop goes round to
            // collect the frames it still holds.
            ff_.avcodec_send_packet(decoder_, nullptr);
            draining_ = true;
            continue;
        }
        if (packet_->stream_index == stream_->index) ff_.avcodec_send_packet(decoder_, packet_);
        // av_read_frame hands over a reference, which must be dropped before the packet is reused,
        // also when it belonged to another stream.
        ff_.av_packet_unref(packet_);
    }
    return nullptr;
}

bool MovieStream::rewind() {
    if (!decoder_) return false;
    // Drops buffered frames and leaves draining mode; without it the decoder would take no packets
    // after the end.
    ff_.avcodec_flush_buffers(decoder_);
    draining_ = false;
    const int index = stream_ ? stream_->index : -1;
    std::string error;
    // The decoder was set up for the stream with the old index, so a file that now yields a
    // different one is refused.
    if (!openFile(error) || stream_->index != index) {
        close();
        return false;
    }
    return true;
}

}  // namespace Platform

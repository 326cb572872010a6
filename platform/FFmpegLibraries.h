#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <optional>
#include <string>
#include <vector>

// The FFmpeg functions the movie readers and writers call. FFmpeg's libraries pull in over a
// hundred others, whose loading and relocation cost the start-up a large share of its time when
// linked: the program opens them itself, on a worker thread.
#define PLATFORM_FFMPEG_FUNCTIONS(F)                                                              \
    F(av_channel_layout_compare) F(av_channel_layout_copy) F(av_channel_layout_default)           \
    F(av_channel_layout_uninit) F(av_dict_free) F(av_dict_set) F(av_find_best_stream)             \
    F(av_find_input_format) F(av_frame_alloc) F(av_frame_free) F(av_frame_get_buffer)             \
    F(av_frame_make_writable) F(av_frame_move_ref) F(av_frame_unref) F(av_get_media_type_string)  \
    F(av_interleaved_write_frame) F(av_log_get_level) F(av_log_set_level) F(av_new_packet)        \
    F(av_packet_alloc) F(av_packet_free) F(av_packet_rescale_ts) F(av_packet_unref)               \
    F(av_read_frame) F(av_strerror) F(av_write_frame) F(av_write_trailer)                         \
    F(avcodec_alloc_context3) F(avcodec_find_decoder) F(avcodec_find_encoder)                     \
    F(avcodec_flush_buffers) F(avcodec_free_context) F(avcodec_get_name) F(avcodec_open2)         \
    F(avcodec_parameters_from_context) F(avcodec_parameters_to_context) F(avcodec_receive_frame)  \
    F(avcodec_receive_packet) F(avcodec_send_frame) F(avcodec_send_packet)                        \
    F(avformat_alloc_output_context2) F(avformat_close_input) F(avformat_find_stream_info)        \
    F(avformat_free_context) F(avformat_new_stream) F(avformat_open_input)                        \
    F(avformat_write_header) F(avio_closep) F(avio_open) F(swr_alloc_set_opts2) F(swr_convert)    \
    F(swr_free) F(swr_get_out_samples) F(swr_init) F(sws_freeContext) F(sws_getCachedContext)     \
    F(sws_getContext) F(sws_scale)

namespace Platform {

// Pointers to FFmpeg's functions, named and typed as the functions themselves.
struct FFmpeg {
#define PLATFORM_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    PLATFORM_FFMPEG_FUNCTIONS(PLATFORM_FFMPEG_POINTER)
#undef PLATFORM_FFMPEG_POINTER
};

// The libraries of the major versions the headers describe, so that the layouts of FFmpeg's
// structures compiled in match the loaded code.
std::vector<std::string> ffmpegSonames();

// Opens the libraries (kept open for the program's life) and looks every function up in them;
// empty, with the reason in error, when a library or a function is missing.
std::optional<FFmpeg> loadFFmpeg(const std::vector<std::string>& sonames, std::string& error);

// Starts loading FFmpeg's libraries on a worker thread; later calls do nothing. The game calls
// it once its window and device are made, since loaders on two threads take turns.
void startLoadingFFmpeg();

// The functions, waiting for the worker (started here when nobody has). Null, with the reason in
// error, when a library or one of its functions is missing; the load is not tried again.
const FFmpeg* ffmpeg(std::string& error);

}  // namespace Platform

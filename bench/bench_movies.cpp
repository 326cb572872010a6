// The logo movie as the game shows it (decode, conversion to blue, green, red rows, copy into the
// texture) beside FFmpeg decoding the same frames and nothing more.
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "render/ResVideoR.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string logoPath = std::string(SAMPLE_GAME_FOLDER) + "/movies/logo.wmv";

// Every frame of the movie through the video resource on the null device, one request per
// frame time.
void logoThroughTheVideoResource(benchmark::State& state) {
    RENDER::setSystemFactory(nullptr);
    RENDER* render = RENDER::instance();
    render->createDevice(1024, 768, true, true, nullptr);
    auto* device = static_cast<Platform::NullDevice*>(render->device());
    int64_t frames = 0;
    for (auto _ : state) {
        uint32_t now = 1000;
        ResVideoR movie(logoPath, [&now] { return now; });
        movie.setPlaying(true);
        while (movie.getFrame()) {
            now += 40;
            ++frames;
        }
        device->clearCalls();
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    render->releaseDevice();
    RENDER::destroyInstance();
}
BENCHMARK(logoThroughTheVideoResource)->Unit(benchmark::kMillisecond);

// The same frames decoded by FFmpeg alone, in the decoder's own pixel format.
void logoDecodedByFFmpeg(benchmark::State& state) {
    int64_t frames = 0;
    for (auto _ : state) {
        AVFormatContext* input = nullptr;
        if (avformat_open_input(&input, logoPath.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(input, nullptr) < 0) {
            state.SkipWithError("the sample logo movie does not open");
            avformat_close_input(&input);
            return;
        }
        const AVCodec* codec = nullptr;
        const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, input->streams[video]->codecpar);
        decoder->thread_count = 1;
        avcodec_open2(decoder, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        const auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) == 0) ++frames;
        };
        while (av_read_frame(input, packet) >= 0) {
            if (packet->stream_index == video) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            drain();
        }
        avcodec_send_packet(decoder, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(logoDecodedByFFmpeg)->Unit(benchmark::kMillisecond);

}  // namespace

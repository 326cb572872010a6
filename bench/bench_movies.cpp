// The logo movie as the game shows it (decode, then one conversion straight into the texture)
// beside FFmpeg decoding the same frames and nothing more, in one run.
#include "SideBySide.h"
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
// frame time; the number of frames shown.
int64_t playThroughTheVideoResource() {
    uint32_t now = 1000;
    ResVideoR movie(logoPath, [&now] { return now; });
    movie.setPlaying(true);
    int64_t frames = 0;
    while (movie.getFrame()) {
        now += 40;
        ++frames;
    }
    return frames;
}

// The same frames decoded by FFmpeg alone, in the decoder's own pixel format; -1 when the movie
// does not open.
int64_t decodeWithFFmpeg() {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, logoPath.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(input, nullptr) < 0) {
        avformat_close_input(&input);
        return -1;
    }
    const AVCodec* codec = nullptr;
    const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, input->streams[video]->codecpar);
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t frames = 0;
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
    return frames;
}

// Plays through the video resource, then decodes as often: the ratio is the resource's time
// over the bare decode's.
void logoThroughTheVideoResourceBesideDecode(benchmark::State& state) {
    RENDER::setSystemFactory(nullptr);
    RENDER* render = RENDER::instance();
    render->createDevice(1024, 768, true, true, nullptr);
    auto* device = static_cast<Platform::NullDevice*>(render->device());
    int64_t shown = 0;
    Seconds playing;
    for (auto _ : state) {
        const Seconds start = Seconds::now();
        shown += playThroughTheVideoResource();
        playing += Seconds::now() - start;
        state.PauseTiming();
        device->clearCalls();
        state.ResumeTiming();
    }
    render->releaseDevice();
    RENDER::destroyInstance();

    int64_t decoded = 0;
    const Seconds start = Seconds::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        const int64_t frames = decodeWithFFmpeg();
        if (frames < 0) {
            state.SkipWithError("the sample logo movie does not open");
            return;
        }
        decoded += frames;
    }
    const Seconds decoding = Seconds::now() - start;

    state.counters["frames/s"] = double(shown) / playing.wall;
    state.counters["decoded frames/s"] = double(decoded) / decoding.wall;
    // The whole movie shown over the whole movie decoded: 1 when opening the movie's streams and
    // converting into the texture cost nothing.
    reportRatio(state, playing, decoding);
}
BENCHMARK(logoThroughTheVideoResourceBesideDecode)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Writes small 8 x 8 movies with MovieWriter and reads them back through FFmpeg, comparing the
 * pixels exactly. Images are built top row first, bottomUp turns them into the order writeFrame
 * takes, and decode returns them top row first again, so a flipped picture would fail. The writer
 * is closed before decode opens the path, so that the file is complete when it is read. The last
 * test covers a path that cannot be opened.
 */
#include "platform/MovieWriter.h"
#include "support/TempFolder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Platform::MoviePixels;
using Platform::MovieWriter;

namespace {

// What FFmpeg reads back from a movie file: its size and rate, and each decoded frame's pixels
// packed top row first.
struct DecodedMovie {
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    AVPixelFormat format = AV_PIX_FMT_NONE;
    std::vector<std::vector<uint8_t>> frames;
};

// A file that cannot be opened gives width 0 and no frames, which the callers' checks turn into a
// failure. Stream 0 is taken to be the video, and bytesPerPixel must match the decoded format
// because rows are copied by it.
DecodedMovie decode(const std::string& path, int bytesPerPixel) {
    DecodedMovie movie;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return movie;
    avformat_find_stream_info(input, nullptr);
    AVStream* stream = input->streams[0];
    movie.width = stream->codecpar->width;
    movie.height = stream->codecpar->height;
    movie.rate = stream->r_frame_rate;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet may yield no frame or several, so this takes frames until the decoder has none to
    // give. FFmpeg may pad its lines, so rows are stepped by linesize and only the visible pixels
    // are kept.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            movie.format = AVPixelFormat(frame->format);
            std::vector<uint8_t> pixels;
            for (int row = 0; row < frame->height; ++row) {
                const uint8_t* line = frame->data[0] + row * frame->linesize[0];
                pixels.insert(pixels.end(), line, line + frame->width * bytesPerPixel);
            }
            movie.frames.push_back(std::move(pixels));
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        drain();
    }
    // A null packet tells the decoder that the input has ended; without it, frames it still holds
    // back would be lost.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return movie;
}

// Rows of an 8 x 8 image, top row first, reversed into the bottom-up order the writer takes.
template <typename Pixel>
std::vector<uint8_t> bottomUp(const std::vector<Pixel>& topDown) {
    // For 32-bit pixels, row 0 goes to byte 7 * 32 = 224 and row 7 to byte 0.
    std::vector<uint8_t> bytes(topDown.size() * sizeof(Pixel));
    for (int row = 0; row < 8; ++row)
        std::memcpy(bytes.data() + (7 - row) * 8 * sizeof(Pixel), topDown.data() + row * 8,
                    8 * sizeof(Pixel));
    return bytes;
}

TEST(MovieWriterTest, ThirtyTwoBitFramesReadBackExactlyAndOpaqueAtTwentyFiveFramesPerSecond) {
    TempFolder folder;
    std::string path = folder / "movie.avi";
    std::vector<std::vector<uint32_t>> images;
    // Each channel stays within its byte: red runs from 255 down to 192, green is 0, 40 or 80, and
    // blue reaches 189. Green differs by frame, so swapped or repeated frames show.
    for (uint32_t frame = 0; frame < 3; ++frame) {
        std::vector<uint32_t> image;
        for (uint32_t i = 0; i < 64; ++i)
            image.push_back((255 - i) << 16 | (frame * 40) << 8 | i * 3);
        images.push_back(image);
    }
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, 8, 8, 25, MoviePixels::X8R8G8B8, "video")) << writer.lastError();
    for (const auto& image : images) ASSERT_TRUE(writer.writeFrame(bottomUp(image).data(), 32));
    ASSERT_TRUE(writer.close());

    DecodedMovie movie = decode(path, 4);
    EXPECT_EQ(movie.width, 8);
    EXPECT_EQ(movie.height, 8);
    EXPECT_EQ(av_cmp_q(movie.rate, AVRational{25, 1}), 0);
    ASSERT_EQ(movie.frames.size(), 3u);
    for (size_t frame = 0; frame < 3; ++frame) {
        // On a little-endian machine a pixel is stored as blue, green, red, unused. Pixel 1 of
        // frame 0 is 0x00fe0003, so 03 00 fe 00 is expected back as 03 00 fe ff.
        std::vector<uint8_t> expected(64 * 4);
        std::memcpy(expected.data(), images[frame].data(), expected.size());
        for (size_t alpha = 3; alpha < expected.size(); alpha += 4) expected[alpha] = 0xff;
        EXPECT_EQ(movie.frames[frame], expected) << "frame " << frame;
    }
}

TEST(MovieWriterTest, SixteenBitFramesAreStoredAsTwentyFourBitColours) {
    TempFolder folder;
    std::string path = folder / "movie.avi";
    // Red, green, blue, white and black in 5-6-5, and the BGR bytes they stand for.
    const std::vector<uint16_t> colours{0xf800, 0x07e0, 0x001f, 0xffff, 0x0000};
    const std::vector<std::vector<uint8_t>> bgr{
        {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}};
    std::vector<uint16_t> image;
    std::vector<uint8_t> expected;
    // Five colours do not divide a row of 8, so row 0 starts with red and row 1 with white, and a
    // flipped picture cannot match.
    for (size_t i = 0; i < 64; ++i) {
        image.push_back(colours[i % colours.size()]);
        const auto& bytes = bgr[i % colours.size()];
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, 8, 8, 25, MoviePixels::R5G6B5, "video")) << writer.lastError();
    ASSERT_TRUE(writer.writeFrame(bottomUp(image).data(), 16));
    ASSERT_TRUE(writer.close());

    DecodedMovie movie = decode(path, 3);
    EXPECT_EQ(movie.format, AV_PIX_FMT_BGR24);
    ASSERT_EQ(movie.frames.size(), 1u);
    EXPECT_EQ(movie.frames[0], expected);
}

TEST(MovieWriterTest, AnUnwritablePathFailsQuietlyWithAReason) {
    TempFolder folder;
    MovieWriter writer;
    // FFmpeg logs to standard error by default, so the capture begins before open and covers the
    // calls after it too.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(
        writer.open(folder / "missing/movie.avi", 8, 8, 25, MoviePixels::X8R8G8B8, "video"));
    std::vector<uint8_t> frame(8 * 8 * 4);
    EXPECT_FALSE(writer.writeFrame(frame.data(), 32));
    // Closing a writer that never opened counts as success and leaves the reason from open in
    // lastError.
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(writer.lastError().find("missing/movie.avi"), std::string::npos);
    EXPECT_FALSE(writer.isOpen());
}

}  // namespace

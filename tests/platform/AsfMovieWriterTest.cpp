/*
 * Checks the movie writer from both ends: a finished movie is opened with libavformat and its
 * streams compared with the expected codecs and sizes, and failing or silent writers are asked for
 * things they must refuse. A failed open has to leave the writer closed, with the reason in
 * lastError.
 */
#include "platform/AsfMovieWriter.h"
#include "support/MovieFixtures.h"
#include "support/TempFolder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

using Platform::AsfMovieFormat;
using Platform::AsfMovieWriter;

namespace {

TEST(AsfMovieWriterTest, ItsMoviesAreWmv2AndWma2AtFortyEightKilohertzStereo) {
    AVFormatContext* input = nullptr;
    ASSERT_EQ(avformat_open_input(&input, MovieFixtures::counterMovie().c_str(), nullptr, nullptr), 0);
    // Reads into the movie to fill in stream parameters that the header may leave out, so it comes
    // before the checks on them.
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    EXPECT_STREQ(input->iformat->name, "asf");
    // Stops the test before streams[1] is read from a movie with fewer streams. The video stream
    // is expected first.
    ASSERT_EQ(input->nb_streams, 2u);
    const AVCodecParameters* video = input->streams[0]->codecpar;
    const AVCodecParameters* audio = input->streams[1]->codecpar;
    EXPECT_EQ(video->codec_id, AV_CODEC_ID_WMV2);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_EQ(audio->codec_id, AV_CODEC_ID_WMAV2);
    EXPECT_EQ(audio->sample_rate, 48000);
    EXPECT_EQ(audio->ch_layout.nb_channels, 2);
    EXPECT_EQ(audio->bit_rate, 128000);
    avformat_close_input(&input);
}

TEST(AsfMovieWriterTest, FailuresAreReportedWithAReasonAndCloseTheWriter) {
    TempFolder folder;
    // One 32 by 32 picture at three bytes per pixel, which makes a row 96 bytes long.
    const std::vector<uint8_t> frame(32 * 32 * 3);
    const int16_t samples[4] = {};
    struct Case {
        std::string path;
        AsfMovieFormat format;
        const char* reason;
    };
    const Case cases[] = {
        {folder / "missing/movie.wmv", {}, "missing/movie.wmv"},
        {folder / "movie.wmv", {0, 240, 25, true}, "bad frame size"},
        {folder / "movie.wmv", {320, 240, 0, true}, "bad frame size or rate"},
    };
    for (const Case& test : cases) {
        AsfMovieWriter writer;
        // The reason must arrive through lastError alone; anything printed to stderr fails the
        // case.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writer.open(test.path, test.format));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_NE(writer.lastError().find(test.reason), std::string::npos) << writer.lastError();
        EXPECT_FALSE(writer.isOpen());
        EXPECT_FALSE(writer.writeVideoFrame(frame.data(), 32 * 3));
        EXPECT_FALSE(writer.writeAudio(samples, 2));
        // Closing a writer that never opened counts as success.
        EXPECT_TRUE(writer.close());
    }
}

TEST(AsfMovieWriterTest, AMovieWithoutSoundTakesNoSamples) {
    TempFolder folder;
    AsfMovieWriter writer;
    ASSERT_TRUE(writer.open(folder / "silent.wmv", {32, 32, 25, false})) << writer.lastError();
    // A frame size of 0 is how a silent movie shows that it takes no audio.
    EXPECT_EQ(writer.audioFrameSize(), 0);
    const int16_t samples[4] = {};
    EXPECT_FALSE(writer.writeAudio(samples, 2));
    EXPECT_TRUE(writer.close());
}

}  // namespace

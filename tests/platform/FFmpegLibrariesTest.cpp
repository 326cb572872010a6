/*
 * Loads the FFmpeg libraries at run time and checks that the function table is complete and shared
 * between calls, and that a failed load names the library or function it lacked.
 */
#include "platform/FFmpegLibraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Platform::FFmpeg;

namespace {

TEST(FFmpegLibrariesTest, EveryFunctionIsFoundAndTheLoadIsShared) {
    std::string error;
    const FFmpeg* first = Platform::ffmpeg(error);
    ASSERT_NE(first, nullptr) << error;
// The list macro applies this to each of its names, so a function added to the list is checked
// here too.
#define EXPECT_FOUND(name) EXPECT_NE(first->name, nullptr) << #name;
    PLATFORM_FFMPEG_FUNCTIONS(EXPECT_FOUND)
#undef EXPECT_FOUND
    Platform::startLoadingFFmpeg();
    // The same pointer means that the later calls reused the first table.
    EXPECT_EQ(Platform::ffmpeg(error), first);
    EXPECT_NE(first->avcodec_find_decoder(AV_CODEC_ID_WMV2), nullptr);
}

TEST(FFmpegLibrariesTest, AMissingLibraryOrFunctionIsNamed) {
    struct Case {
        std::vector<std::string> sonames;
        std::string error;
    };
    const std::vector<std::string> real = Platform::ffmpegSonames();
    const Case cases[] = {
        {{"libnothing-here.so.1"}, "FFmpeg's libnothing-here.so.1 does not load: "},
        {{real[0], "libnothing-here.so.1"}, "FFmpeg's libnothing-here.so.1 does not load: "},
        // avutil alone lacks the codecs' functions; the first missing one in the list is named.
        {{real[0]}, "FFmpeg has no function av_find_best_stream"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Platform::loadFFmpeg(c.sonames, error));
        // Just the start is compared, since the text after the colon comes from the system's
        // loader.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    }
}

}  // namespace

/*
 * Records movies from a null graphics device and reads the AVI file back to check its header,
 * frame count and pixels. The fixture moves the process into a temporary folder, because the
 * recording goes to movie.avi in the working directory. An image is stored by the beginFrame that
 * follows its presentation, so the last one drawn needs one more beginFrame to reach the file.
 * Capture must be toggled off or the device released before the file is parsed, since that is what
 * completes it.
 */
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "support/AviFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using Platform::NullDevice;
using Platform::NullGraphicsSystem;

namespace {

// The fixture changes state that the whole process shares: the working directory, the RENDER
// instance and its system factory. Tests built on it cannot run side by side in one process.
class MovieCaptureTest : public testing::Test {
public:
    // The old directory is saved in the initializer list, which runs before the body moves into
    // the temporary folder.
    MovieCaptureTest() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_ / "");
    }
    // The device goes first, while its instance still exists, and that also finishes a running
    // recording. The directory is left before folder_ is destroyed, as members are destroyed after
    // this body. A test that released the device itself sets render to null to skip the first
    // step.
    ~MovieCaptureTest() override {
        if (render) render->releaseDevice();
        RENDER::destroyInstance();
        RENDER::setSystemFactory(nullptr);
        std::filesystem::current_path(previous_);
    }

    // The factory has to be in place before createDevice, which builds the device from it.
    // Clearing the calls drops those made during creation, so the tests see just their own. A
    // failed ASSERT_NE leaves this method but not the calling test.
    void start(bool bpp32, int32_t width = 8, int32_t height = 4) {
        RENDER::setSystemFactory(
            [](Platform::Window*) { return std::make_unique<NullGraphicsSystem>(); });
        render = RENDER::instance();
        render->createDevice(width, height, bpp32, false, nullptr);
        device = dynamic_cast<NullDevice*>(render->device());
        ASSERT_NE(device, nullptr);
        device->clearCalls();
    }

    // One frame whose image has a top half and a bottom half of two colours.
    void frame(uint32_t top, uint32_t bottom) {
        render->beginFrame();
        // The two viewports split an 8x4 target into rows 0-1 and rows 2-3. On a larger target the
        // rest keeps the colour that beginFrame cleared it to.
        device->setViewport({0, 0, 8, 2});
        device->clear(Platform::ClearTarget, top, 1.0f, 0);
        device->setViewport({0, 2, 8, 2});
        device->clear(Platform::ClearTarget, bottom, 1.0f, 0);
        render->endFrame();
    }

    AviFile movie() const { return {TempFolder::readFile("movie.avi")}; }

    // rfind with position 0 can match only at the start of the string, so this keeps the calls
    // that begin with either name, in the order they were made.
    std::vector<std::string> readBackCalls() const {
        std::vector<std::string> found;
        for (const std::string& call : device->calls())
            if (call.rfind("GetRenderTargetData", 0) == 0 || call.rfind("CreateTexture", 0) == 0)
                found.push_back(call);
        return found;
    }

    RENDER* render = nullptr;
    NullDevice* device = nullptr;

private:
    TempFolder folder_;
    std::filesystem::path previous_;
};

// A stored row of 8 pixels of one 32-bit colour.
std::vector<uint8_t> row32(uint32_t colour) {
    // 8 pixels of 4 bytes make 32. The colour is copied in the machine's byte order, so on a
    // little-endian machine 0xff102030 is stored as 30 20 10 ff.
    std::vector<uint8_t> row(32);
    for (int i = 0; i < 8; ++i) std::memcpy(row.data() + 4 * i, &colour, 4);
    return row;
}

TEST_F(MovieCaptureTest, EachFrameStartAppendsTheLastPresentedImageBottomUp) {
    start(true);
    render->toggleMovieCapture();
    ASSERT_TRUE(render->capturingMovie());
    const std::vector<std::pair<uint32_t, uint32_t>> images{
        {0xff102030, 0xff405060}, {0xff708090, 0xffa0b0c0}, {0xffd0e0f0, 0xff010203}};
    for (auto [top, bottom] : images) frame(top, bottom);
    // The fourth beginFrame stores the third image. The first one ran before anything was drawn,
    // so the file holds four frames for three images.
    render->beginFrame();
    std::vector<std::string> calls = readBackCalls();
    render->toggleMovieCapture();
    EXPECT_FALSE(render->capturingMovie());
    render->beginFrame();

    // One texture is created and then serves all four read-backs: 1 + 4 = 5 calls.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "CreateTexture(tex1, 8x4, format 3, system memory)");
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(calls[i].rfind("GetRenderTargetData(", 0), 0u);
    EXPECT_EQ(readBackCalls().size(), 5u) << "no read-back once stopped";
    // The read-back comes before the frame's clear.
    auto startsWith = [](const char* prefix) {
        return [prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; };
    };
    const std::vector<std::string> all = device->calls();
    auto firstClear = std::find_if(all.begin(), all.end(), startsWith("Clear"));
    auto firstRead = std::find_if(all.begin(), all.end(), startsWith("GetRenderTargetData"));
    // With no read-back at all, firstRead would be end() and this check would fail as well.
    EXPECT_LT(firstRead, firstClear);

    AviFile file = movie();
    EXPECT_EQ(file.frameFormat(), (std::vector<int32_t>{40, 8, 4, 1, 32, 0}));
    EXPECT_EQ(file.scale(), 1u);
    EXPECT_EQ(file.rate(), 25u);
    EXPECT_EQ(file.streamName(), "HollowDeneVideo");
    EXPECT_EQ(file.totalFrames(), 4u);
    EXPECT_TRUE(file.hasIndex());
    std::vector<std::vector<uint8_t>> frames = file.frames();
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < images.size(); ++i) {
        // Frame 0 is what the target held before the first image, so image i is stored as frame i
        // + 1.
        const std::vector<uint8_t>& stored = frames[i + 1];
        ASSERT_EQ(stored.size(), 128u);
        std::vector<uint8_t> expected;
        auto [top, bottom] = images[i];
        // The file keeps the bottom row first, so the two rows of the lower half come before those
        // of the upper half.
        for (uint32_t colour : {bottom, bottom, top, top}) {
            std::vector<uint8_t> row = row32(colour);
            expected.insert(expected.end(), row.begin(), row.end());
        }
        EXPECT_EQ(stored, expected) << "frame " << i + 1;
    }
}

TEST_F(MovieCaptureTest, ReleasingTheDeviceFinishesTheFile) {
    start(true);
    render->toggleMovieCapture();
    frame(0xff000000, 0xffffffff);
    frame(0xff000000, 0xffffffff);
    render->releaseDevice();
    // The device is already released, and a null pointer keeps the fixture's destructor from
    // releasing it again.
    render = nullptr;

    AviFile file = movie();
    EXPECT_TRUE(file.hasIndex());
    // Two beginFrame calls ran during capture, so two frames are stored. The second image has no
    // later beginFrame and is not in the file.
    EXPECT_EQ(file.totalFrames(), 2u);
    EXPECT_EQ(file.frames().size(), 2u);
}

TEST_F(MovieCaptureTest, ASixteenBitDeviceReadsBackR5G6B5AndRecordsItsColours) {
    start(false);
    render->toggleMovieCapture();
    frame(0xffff0000, 0xff0000ff);
    render->beginFrame();
    std::vector<std::string> calls = readBackCalls();
    render->toggleMovieCapture();

    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "CreateTexture(tex1, 8x4, format 0, system memory)");
    AviFile file = movie();
    // A 16-bit target is recorded with 24 bits per pixel. One frame is then 8 x 4 x 3 = 96 bytes,
    // and its rows of 24 bytes need no padding to a multiple of four.
    EXPECT_EQ(file.frameFormat(), (std::vector<int32_t>{40, 8, 4, 1, 24, 0}));
    std::vector<std::vector<uint8_t>> frames = file.frames();
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(frames[1].size(), 96u);
    // Bottom row first: blue, then red at the top.
    EXPECT_EQ(std::vector<uint8_t>(frames[1].begin(), frames[1].begin() + 3),
              (std::vector<uint8_t>{255, 0, 0}));
    // Channels are stored as blue, green, red, so the red of the top row ends the frame as 0, 0,
    // 255.
    EXPECT_EQ(std::vector<uint8_t>(frames[1].end() - 3, frames[1].end()),
              (std::vector<uint8_t>{0, 0, 255}));
}

TEST_F(MovieCaptureTest, AFileThatCannotBeMadeGivesOneLineAndTheFramesGoOn) {
    start(true);
    // A directory that already has the movie's name makes opening the file fail.
    std::filesystem::create_directory("movie.avi");
    // The second round shows that a failed start leaves the renderer ready to try again, and that
    // each try reports its own single line.
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::internal::CaptureStderr();
        render->toggleMovieCapture();
        std::string output = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(render->capturingMovie());
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find("movie.avi"), std::string::npos) << output;
        frame(0xff000000, 0xffffffff);
    }
    for (const std::string& call : readBackCalls())
        EXPECT_NE(call.rfind("GetRenderTargetData", 0), 0u) << call;
}

TEST_F(MovieCaptureTest, AFullDiskStopsTheRecordingWithOneLineAndTheFramesGoOn) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    start(true, 640, 480);
    // Writes to /dev/full fail as if the disk had no space left, so the link lets the recording
    // meet that error without filling a disk.
    std::filesystem::create_symlink("/dev/full", "movie.avi");
    testing::internal::CaptureStderr();
    render->toggleMovieCapture();
    // Standard error is captured from the toggle through all three frames, so the line counts
    // wherever the failure surfaces, and a message repeated per frame would fail the test.
    for (int i = 0; i < 3; ++i) frame(0xff000000, 0xffffffff);
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(render->capturingMovie());
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

}  // namespace

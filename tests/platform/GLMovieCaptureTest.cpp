/*
 * Records a short movie from the GL back buffer and checks the stored pixels of the painted frame.
 * Capture is switched on before the first frame and off after the second has begun, and the device
 * is closed before the file is read back. The halves have different colours, so a flipped image or
 * swapped channels would show.
 */
#include "render/RENDER.h"
#include "support/AviFile.h"
#include "support/GLRenderDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int32_t screenSize = 16;

// A frame recorded from the GL back buffer keeps its colours and its top and bottom.
TEST(GLMovieCaptureTest, TheBackBufferIsRecordedTopUpAsPresented) {
    TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    // The movie is read back by a relative name, so the test works inside the temporary folder;
    // both ways out restore the previous one.
    std::filesystem::current_path(folder / "");
    GLRenderDevice gl;
    RENDER* render = gl.open(screenSize, screenSize);
    if (!render) {
        std::filesystem::current_path(previous);
        return;
    }
    Platform::GraphicsDevice* device = render->device();

    render->toggleMovieCapture();
    render->beginFrame();
    device->setViewport({0, 0, screenSize, screenSize / 2});
    device->clear(Platform::ClearTarget, 0xffff0000, 1.0f, 0);
    device->setViewport({0, screenSize / 2, screenSize, screenSize / 2});
    device->clear(Platform::ClearTarget, 0xff0000ff, 1.0f, 0);
    render->endFrame();
    // Two frame starts fall within the capture, matching the two frames expected below; the
    // painted image is the second.
    render->beginFrame();
    render->toggleMovieCapture();
    gl.close();

    AviFile file{TempFolder::readFile("movie.avi")};
    std::filesystem::current_path(previous);
    std::vector<std::vector<uint8_t>> frames = file.frames();
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<uint8_t>& stored = frames[1];
    ASSERT_EQ(stored.size(), size_t(screenSize * screenSize * 4));
    // Stored bottom row first: the blue bottom half, then the red top half.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(stored.end() - 4, stored.end()),
              (std::vector<uint8_t>{0, 0, 255, 255}));
}

}  // namespace

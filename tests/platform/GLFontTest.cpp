// The sample game's system font drawn on OpenGL, as the debug overlay draws it.
#include "builder/SampleFonts.h"
#include "builder/SamplePacks.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "render/FontTestSupport.h"
#include "render/NuboFontImpl.h"
#include "render/RENDER.h"
#include "support/GLRenderDevice.h"
#include "support/GameFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The target is larger than the text needs, which leaves its bottom right corner as plain
// background to compare with.
constexpr int32_t screenWidth = 160;
constexpr int32_t screenHeight = 48;

struct Rect {
    float left, top, right, bottom;

    // Left and top edges count as inside, right and bottom ones don't, so two boxes that only
    // touch never hold the same point.
    bool holds(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Four corners of three floats each, going round from the top left: (0, 0), (160, 0), (160, 48),
// (0, 48), with depth 0. The recorded layout and the drawn one both use this box, and only so can
// their positions be compared.
const std::array<float, 12> screenBox = {
    0, 0, 0, screenWidth, 0, 0, screenWidth, screenHeight, 0, 0, screenHeight, 0};

// Where the font library puts the glyphs of the text: the same font read from the same
// rendering, drawn into a recording service.
std::vector<Rect> glyphBoxes(const TextRun& run) {
    MemoryFontService service;
    service.files["font\\sysFont.afn"] =
        Formats::afnBytes(Builder::renderSampleFont("font\\sysFont", 32).file);
    std::unique_ptr<NuboFontImpl> font = NuboFontImpl::create("font\\sysFont", service);
    font->buildText(&run, 1, int32_t(sizeof run));
    float height = 0;
    font->layout(screenBox.data(), &height);
    font->draw(0, 5);
    std::vector<Rect> boxes;
    for (const MemoryFontService::DrawnGlyph& glyph : service.drawn())
        boxes.push_back({glyph.vertices[0], glyph.vertices[1], glyph.vertices[10],
                         glyph.vertices[11]});
    return boxes;
}

}  // namespace

TEST(GLFontTest, TheSystemFontDrawsItsGlyphsInsideTheirBoxesOnly) {
    GLRenderDevice gl;
    RENDER* render = gl.open(screenWidth, screenHeight);
    if (!render) return;
    // Optional so that the folder can be ended by hand, after the device is closed.
    std::optional<GameFolder> folder(std::in_place, SAMPLE_GAME_FOLDER);
    g_render = render;
    // Declared outside the block below: the pack and the font must be let go before the device
    // closes, while the pixels are still needed after it.
    std::vector<uint32_t> pixels;
    {
        render->loadTechLibrary();
        Base::RCRef<ResPack> pack =
            ResourceMgr::instance().loadPack("sm2\\startup", Builder::samplePacksCompressed);
        Base::RCRef<ResFont> font = ResourceMgr::instance().getFont("font\\sysFont", true);
        ASSERT_TRUE(font && font->font);
        const TextRun run = textRun(u"SM2: 60", 30);
        render->beginFrame();
        font->font->buildText(&run, 1, int32_t(sizeof run));
        float height = 0;
        font->font->layout(screenBox.data(), &height);
        font->font->draw(0, 5);
        render->endFrame();
        Platform::GraphicsDevice& device = *render->device();
        pixels = device.readPixels(device.backBuffer());
    }
    gl.close();
    g_render = nullptr;
    folder.reset();

    const std::vector<Rect> boxes = glyphBoxes(textRun(u"SM2: 60", 30));
    // Seven characters but six boxes, since the space draws no glyph.
    ASSERT_EQ(boxes.size(), 6u);
    ASSERT_EQ(pixels.size(), size_t(screenWidth * screenHeight));
    // The last pixel, at the bottom right, stands for the background. The mask drops alpha, so
    // only colour is compared.
    const uint32_t background = pixels.back() & 0xffffff;
    std::vector<int32_t> brightPixels(boxes.size(), 0);
    int32_t strayPixels = 0;
    for (int32_t y = 0; y < screenHeight; ++y) {
        for (int32_t x = 0; x < screenWidth; ++x) {
            const uint32_t pixel = pixels[size_t(y * screenWidth + x)] & 0xffffff;
            if (pixel == background) continue;
            bool inBox = false;
            for (size_t k = 0; k < boxes.size(); ++k) {
                // A pixel is judged by its centre: pixel 10 is at 10.5, inside a box that starts
                // at 10.4. The loop goes on after a hit, so a pixel in two overlapping boxes
                // counts for both.
                if (!boxes[k].holds(float(x) + 0.5f, float(y) + 0.5f)) continue;
                inBox = true;
                // White over the dark background: the red channel shows the coverage.
                brightPixels[k] += (pixel >> 16) >= 160;
            }
            // The counter rises for each stray pixel, but only the first five are reported one by
            // one.
            if (!inBox && strayPixels++ < 5) ADD_FAILURE() << "a glyph pixel at " << x << ", " << y;
        }
    }
    EXPECT_EQ(strayPixels, 0);
    // Without this an empty picture would pass, as it has no stray pixels either.
    for (size_t k = 0; k < boxes.size(); ++k) EXPECT_GT(brightPixels[k], 0) << "glyph " << k;
}

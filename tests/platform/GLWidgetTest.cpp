// Buttons in their four states and a list with a selected row, drawn on OpenGL with the sample
// game font and read back.
#include "core/base/Streams.h"
#include "formats/SkinWriter.h"
#include "render/RENDER.h"
#include "support/GLRenderDevice.h"
#include "ui/Button.h"
#include "ui/GUIManager.h"
#include "ui/ListBox.h"

#include "ui/GuiFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

namespace {

constexpr int32_t screenWidth = 256, screenHeight = 128;
constexpr uint32_t clearColour = 0xff000000;
constexpr uint32_t captionColour = 0xffff00;
constexpr float buttonWidth = 60, buttonHeight = 48, captionSize = 32;
// Eight rows of 8 pixels from y 64 on fill the lower half of the screen, clear of the buttons,
// which end at 48.
constexpr float rowHeight = 8, listY = 64;

struct Rect {
    int32_t left, top, right, bottom;  // right and bottom excluded
};

// The whole scene is built and drawn once in SetUp, and its pixels are kept; the tests examine
// that copy and draw nothing themselves. The entries of buttons and the list are plain pointers
// into the component tree.
class GLWidgetTest : public testing::Test {
protected:
    void SetUp() override {
        render = gl.open(screenWidth, screenHeight);
        if (!render) return;
        fixture.emplace(*render, true);
        manager = std::make_unique<GUI::GUIManager>();
        // The skin cuts one image into four 16 x 16 quarters, one for each state, so the colour of
        // a widget tells which state was drawn.
        const std::vector<uint8_t> skin =
            Formats::skinBytes({{"red", "gui\\quarters", 0, 0, 16, 16},
                                {"green", "gui\\quarters", 16, 0, 16, 16},
                                {"blue", "gui\\quarters", 0, 16, 16, 16},
                                {"white", "gui\\quarters", 16, 16, 16, 16}});
        aimstream in(skin.data(), int32_t(skin.size()));
        manager->loadSkin(in);
        ASSERT_TRUE(manager->drawer().init());

        auto* screen = new GUI::BaseComponent;
        screen->setSize(screenWidth, screenHeight);
        for (size_t i = 0; i < 4; ++i) {
            auto* button = new GUI::Button;
            screen->addChild(button);
            // Buttons 60 wide at steps of 64 leave a gap of 4 pixels, in which the caption test
            // looks for leaks.
            button->setPosition(64.0f * float(i), 0);
            button->setSize(buttonWidth, buttonHeight);
            button->setImages(manager->getSkinElement("red"), manager->getSkinElement("green"),
                              manager->getSkinElement("blue"), manager->getSkinElement("white"));
            button->colourText = false;
            button->colour = captionColour;
            button->textRun.size = captionSize;
            button->setText("HH");
            buttons[i] = button;
        }
        // Button 0 is left as it is, for the normal state.
        buttons[1]->pressed = true;
        buttons[2]->hover = true;
        buttons[3]->enabled = false;

        list = new GUI::ListBox;
        screen->addChild(list);
        list->setPosition(0, listY);
        // The items must exist before the first can be styled. Its size and images are then copied
        // to the others, and the layout comes last because it needs the final row height.
        list->rebuildItems();
        list->items()[0]->setSize(buttonWidth, rowHeight);
        list->items()[0]->setImages(
            manager->getSkinElement("red"), manager->getSkinElement("green"),
            manager->getSkinElement("blue"), manager->getSkinElement("white"));
        list->copyItemStyle();
        list->layoutItems();
        list->selectionMode = true;
        list->select(2);
        manager->setRoot(screen);

        render->beginFrame();
        render->clear(clearColour);
        screen->drawTree(&manager->drawer());
        render->endFrame();
        pixels = render->device()->readPixels(render->device()->backBuffer());
        // Makes sure that the index computed in pixel() stays within the copy for any point on the
        // screen.
        ASSERT_EQ(pixels.size(), size_t(screenWidth * screenHeight));
    }

    void TearDown() override {
        // The widgets go first, then the fixture they were drawn with, and the device last.
        manager.reset();
        fixture.reset();
        gl.close();
    }

    uint32_t pixel(int32_t x, int32_t y) const {
        // Alpha is dropped, so colours are compared as plain 0xRRGGBB values.
        return pixels[size_t(y * screenWidth + x)] & 0xffffff;
    }

    // Compares channel by channel with a tolerance of 2: 0x888888 matches 0x8a8688 but not
    // 0x8b8888.
    static bool near(uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 2) return false;
        return true;
    }

    // The pixels of the rectangle, 2 pixels in from its edges, that are not the colour.
    int32_t othersInside(const Rect& rect, uint32_t colour) const {
        // Leaving out the border keeps blended edge pixels from counting. A list row 60 x 8 in
        // size is thus judged by 56 x 4 pixels.
        int32_t others = 0;
        for (int32_t y = rect.top + 2; y < rect.bottom - 2; ++y)
            for (int32_t x = rect.left + 2; x < rect.right - 2; ++x)
                others += !near(pixel(x, y), colour);
        return others;
    }

    GLRenderDevice gl;
    RENDER* render = nullptr;
    std::optional<GuiFixture> fixture;
    std::unique_ptr<GUI::GUIManager> manager;
    std::array<GUI::Button*, 4> buttons{};
    GUI::ListBox* list = nullptr;
    std::vector<uint32_t> pixels;
};

TEST_F(GLWidgetTest, EachStateShowsItsImageAroundTheCaption) {
    // Normal red, pressed green, hover blue, disabled the white image in 0x888888.
    const uint32_t colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0x888888};
    // The caption's line: offset y = (48 - 32) / 2.
    const int32_t captionTop = 8, captionBottom = 8 + int32_t(captionSize);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int32_t left = 64 * i, right = left + int32_t(buttonWidth);
        // The rectangle reaches 2 pixels into the caption's line to make up for the inset: rows 2
        // to 7 are checked here, and rows 40 to 45 by the next check.
        EXPECT_EQ(othersInside({left, 0, right, captionTop + 2}, colours[i]), 0);
        EXPECT_EQ(othersInside({left, captionBottom - 2, right, int32_t(buttonHeight)}, colours[i]),
                  0);
        // Sorts the pixels of the caption's line: text colour, button image, or neither. The last
        // kind is expected where the edges of the letters blend into the image.
        int32_t caption = 0, others = 0;
        for (int32_t y = captionTop; y < captionBottom; ++y)
            for (int32_t x = left + 2; x < right - 2; ++x) {
                caption += near(pixel(x, y), captionColour);
                others += !near(pixel(x, y), captionColour) && !near(pixel(x, y), colours[i]);
            }
        EXPECT_GT(caption, 30);  // the stems of "HH", narrow in the condensed face
        EXPECT_GT(others, 0);    // their antialiased edges
        // Nothing of the caption leaks out beside the button.
        for (int32_t y = 0; y < int32_t(buttonHeight); ++y)
            EXPECT_EQ(pixel(right + 1, y), clearColour & 0xffffff);
    }
}

TEST_F(GLWidgetTest, TheSelectedRowShowsThePressedImage) {
    for (int32_t row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        // Row 2 starts at 64 + 2 * 8 = 80, so its checked lines are 82 to 85.
        const int32_t top = int32_t(listY + rowHeight * float(row));
        const Rect rect{0, top, int32_t(buttonWidth), top + int32_t(rowHeight)};
        // The selected row must be green throughout and the other seven red, which also shows that
        // the first item's style reached all the rows.
        EXPECT_EQ(othersInside(rect, row == 2 ? 0x00ff00u : 0xff0000u), 0);
    }
    EXPECT_EQ(list->selectedIndex(), 2);
}

}  // namespace

#include "game/Game.h"
#include "render/RENDER.h"
#include "support/GLSampleGame.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

// Square, and tall enough for the menu's buttons, which stand from the bottom.
constexpr int32_t screenSize = 768;

struct Box {
    int32_t left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// The pixels where two frames differ.
Box difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Box box;
    for (int32_t y = 0; y < screenSize; ++y)
        for (int32_t x = 0; x < screenSize; ++x) {
            const size_t i = size_t(y * screenSize + x);
            if ((a[i] & 0xffffff) == (b[i] & 0xffffff)) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                   std::max(box.bottom, y)};
        }
    return box;
}

// The mean of the three channels over a rectangle.
double brightness(const std::vector<uint32_t>& pixels, int32_t left, int32_t top, int32_t width,
                  int32_t height) {
    double sum = 0;
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x) {
            const uint32_t pixel = pixels[size_t(y * screenSize + x)];
            sum += (pixel >> 16 & 0xff) + (pixel >> 8 & 0xff) + (pixel & 0xff);
        }
    return sum / (3.0 * width * height);
}

class GLMenuButton : public testing::Test {
protected:
    void TearDown() override { game.close(); }

    // The main menu shown; false without a window.
    bool showMenu() {
        if (!game.open(screenSize)) return false;
        game.start();
        Game::instance()->gameInterface->selectScreen("main_menu");
        menu = Game::instance()->windows.mainMenuWindow;
        return menu != nullptr;
    }

    std::vector<uint32_t> frame() {
        game.application().update(0.01f);
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    GUI::Button& button(const char* name) {
        return *dynamic_cast<GUI::Button*>(menu->findChild(name));
    }

    GLSampleGame game;
    GUI::BaseComponent* menu = nullptr;
};

}  // namespace

// "новая", the fourth button, 212 x 64 from (0, 520): its image fills it, its caption, 30 high,
// is centred in its height and starts at its left edge.
TEST_F(GLMenuButton, DrawsItsImageAndCaptionInPlace) {
    if (!showMenu()) return;
    const std::vector<uint32_t> shown = frame();
    button("3").setText(u"");
    const Box caption = difference(shown, frame());
    button("3").setVisible(false);
    const Box whole = difference(shown, frame());

    ASSERT_FALSE(whole.empty());
    EXPECT_LE(whole.left, 2);
    EXPECT_GE(whole.right, 209);
    EXPECT_LE(whole.right, 212);
    EXPECT_LE(whole.top, 522);
    EXPECT_GE(whole.top, 520);
    EXPECT_GE(whole.bottom, 581);
    EXPECT_LE(whole.bottom, 584);

    ASSERT_FALSE(caption.empty());
    EXPECT_LT(caption.left, 12);
    EXPECT_LT(caption.right, 160);
    EXPECT_GE(caption.top, 520 + 17 - 2);
    EXPECT_LE(caption.bottom, 520 + 17 + 30 + 8);
}

// "назад" (disabled) and "новая" (enabled) share their image: the greyed one is darker.
TEST_F(GLMenuButton, GreysADisabledButtonDarker) {
    if (!showMenu()) return;
    const std::vector<uint32_t> pixels = frame();
    const double greyed = brightness(pixels, 0, 328, 212, 64);
    const double lit = brightness(pixels, 0, 520, 212, 64);
    EXPECT_LT(greyed, lit * 0.75) << greyed << " against " << lit;
}

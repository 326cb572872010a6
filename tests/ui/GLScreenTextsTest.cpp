#include "core/base/Utf8.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/WindowFill.h"
#include "render/NuboFontImpl.h"
#include "render/RENDER.h"
#include "support/GLSampleGame.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"
#include "ui/StaticText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int32_t screenWidth = 1024, screenHeight = 768;
// The skin's buttons draw their outline and bevel within this many pixels of their edges.
constexpr float buttonFrame = 3;

using Windows = Game::Windows;

struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom &&
               other.top < bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.left << ", " << box.top << ") to (" << box.right << ", "
               << box.bottom << ")";
}

// The pixels where two frames differ, each pixel a unit square; false when none do.
bool difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Box& box) {
    int32_t left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int32_t y = 0; y < screenHeight; ++y)
        for (int32_t x = 0; x < screenWidth; ++x) {
            const size_t i = size_t(y * screenWidth + x);
            if ((a[i] & 0xffffff) == (b[i] & 0xffffff)) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    box = {float(left), float(top), float(right + 1), float(bottom + 1)};
    return right >= 0;
}

// A text of a shown screen, where it is and what of it is ink.
struct ShownText {
    GUI::StaticText* component;
    Box rectangle;
    Box ink;
};

// A screen as the game shows it: its windows shown and its texts as the flow writes them.
struct ScreenCase {
    const char* screen;
    std::vector<GUI::BaseComponent* Windows::*> shown;
    // Window, child path of '/'-separated names, text.
    std::vector<std::tuple<GUI::BaseComponent* Windows::*, std::string, std::u16string>> texts;
};

class GLScreenTexts : public testing::Test {
protected:
    void TearDown() override { game.close(); }

    std::vector<uint32_t> frame() {
        game.application().update(0.01f);
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    static GUI::BaseComponent* find(GUI::BaseComponent* window, const std::string& path) {
        size_t start = 0;
        while (window && start <= path.size()) {
            const size_t end = std::min(path.find('/', start), path.size());
            window = window->findChild(path.substr(start, end - start).c_str());
            start = end + 1;
        }
        return window;
    }

    // Every shown text with a caption below the component, in drawing order.
    static void collect(GUI::BaseComponent* component, std::vector<GUI::StaticText*>& texts) {
        if (!component->isVisible()) return;
        auto* text = dynamic_cast<GUI::StaticText*>(component);
        if (text && !text->textRun.text.empty()) texts.push_back(text);
        for (GUI::BaseComponent* child : component->children()) collect(child, texts);
    }

    // Each text's ink: what changes on screen when its caption is taken away.
    std::vector<ShownText> shownTexts(GUI::BaseComponent* root) {
        std::vector<GUI::StaticText*> texts;
        collect(root, texts);
        const std::vector<uint32_t> whole = frame();
        std::vector<ShownText> shown;
        for (GUI::StaticText* text : texts) {
            const std::u16string caption = text->textRun.text;
            text->setText(u"");
            Box ink;
            const bool drawn = difference(whole, frame(), ink);
            text->setText(caption);
            // A text under a later image shows nothing.
            if (!drawn) continue;
            const auto corner = text->getAbsolutePosition();
            shown.push_back({text,
                             {corner.x, corner.y, corner.x + text->width(),
                              corner.y + text->height()},
                             ink});
        }
        return shown;
    }

    GLSampleGame game;
};

// Laid out in its own rectangle, the text keeps within it: no word wider, no lines lower.
void expectFitsItsRectangle(GUI::StaticText& text) {
    text.rebuild();
    const auto* font = dynamic_cast<const NuboFontImpl*>(text.font()->font.get());
    ASSERT_NE(font, nullptr);
    float height = 0;
    for (const TextLine& line : font->lines()) {
        EXPECT_LE(line.width, text.width() + 0.01f) << "a line wider than its box";
        height += line.height;
    }
    EXPECT_LE(text.textOffsetY + height, text.height() + 0.01f)
        << font->lines().size() << " lines lower than the box";
}

}  // namespace

// Every screen as a new player meets it, with the texts the flow writes at their longest: each
// text fits its rectangle, a button's caption stands on its face (clear of the frame, its ink's
// middle near the button's), and no text's ink touches another's.
TEST_F(GLScreenTexts, EveryCaptionStandsOnItsButtonAndNoTextRunsIntoAnother) {
    if (!game.open(screenWidth, screenHeight)) return;
    game.start();
    Game& flow = *Game::instance();
    ASSERT_NE(flow.gameInterface.get(), nullptr);

    std::u16string longestOffer;
    for (auto cause : {DrivingRules::TowingCause::stuck, DrivingRules::TowingCause::noFuel})
        for (int32_t money : {0, 10000}) {
            const std::u16string_view offer = DrivingRules::towingOffer(cause, money).text;
            if (offer.size() > longestOffer.size()) longestOffer = offer;
        }
    const ScreenCase cases[] = {
        {"main_menu", {&Windows::loadSaveWindow},
         {{&Windows::loadSaveWindow, "title", u"Загрузить игру"},
          {&Windows::loadSaveWindow, "info/desc_money", u"14500"}}},
        {"main_menu", {&Windows::newGameWindow}, {{&Windows::newGameWindow, "name", u"Степан"}}},
        {"garage", {}, {}},
        {"fuel", {}, {}},
        {"evacuator", {}, {{&Windows::evacuatorWindow, "text", longestOffer}}},
        // The results as a ride's payment fills them.
        {"game",
         {},
         {{&Windows::overlay, "speed", u"120"},
          {&Windows::resultsWindow, "baseMoney", u"378"},
          {&Windows::resultsWindow, "baseTime", u"18:54"},
          {&Windows::resultsWindow, "actualTime", u"12:05"}}},
        {"game",
         {&Windows::fineWindow},
         {{&Windows::fineWindow, "result",
           std::u16string(DrivingRules::fineFor(DrivingRules::redLightViolation)->text)}}},
        {"task", {}, {}},
        {"info",
         {},
         {{&Windows::infoWindow, "text",
           u"Посетите все места в любом порядке. Спланируйте кратчайший маршрут, посетите "
           u"точки и остановитесь в последнем пункте"}}},
        {"startInfo",
         {},
         {{&Windows::startInfoWindow, "text",
           u"если ваш автомобиль застрял или упал в воду, то в гараж его можно доставить "
           u"эвакуатором"}}},
    };
    for (const ScreenCase& each : cases) {
        SCOPED_TRACE(each.screen);
        flow.gameInterface->selectScreen(each.screen);
        for (GUI::BaseComponent* Windows::*window : each.shown)
            WindowFill::setShown(flow.windows.*window, true);
        // The fine window lies over the results, which the flow hides while a fine is shown.
        WindowFill::setShown(flow.windows.resultsWindow,
                             std::find(each.shown.begin(), each.shown.end(),
                                       &Windows::fineWindow) == each.shown.end());
        for (const auto& [window, path, text] : each.texts) {
            auto* component = dynamic_cast<GUI::StaticText*>(find(flow.windows.*window, path));
            ASSERT_NE(component, nullptr) << path;
            component->setText(text);
        }
        GUI::BaseComponent* root = flow.gameInterface->screens().at(each.screen);
        const std::vector<ShownText> texts = shownTexts(root);
        for (const ShownText& text : texts) {
            SCOPED_TRACE(Base::utf8FromUtf16(text.component->textRun.text));
            expectFitsItsRectangle(*text.component);
            if (!dynamic_cast<GUI::Button*>(text.component)) continue;
            const Box& button = text.rectangle;
            EXPECT_GE(text.ink.left, button.left + buttonFrame) << text.ink;
            EXPECT_LE(text.ink.right, button.right - buttonFrame) << text.ink;
            EXPECT_GE(text.ink.top, button.top + buttonFrame) << text.ink;
            EXPECT_LE(text.ink.bottom, button.bottom - buttonFrame) << text.ink;
            EXPECT_NEAR((text.ink.top + text.ink.bottom) / 2, (button.top + button.bottom) / 2,
                        0.15f * text.component->textRun.size)
                << text.ink << " in " << button;
        }
        for (size_t a = 0; a < texts.size(); ++a)
            for (size_t b = a + 1; b < texts.size(); ++b)
                EXPECT_FALSE(texts[a].ink.overlaps(texts[b].ink))
                    << Base::utf8FromUtf16(texts[a].component->textRun.text) << " at " << texts[a].ink
                    << " runs into " << Base::utf8FromUtf16(texts[b].component->textRun.text) << " at "
                    << texts[b].ink;
        for (GUI::BaseComponent* Windows::*window : each.shown)
            WindowFill::setShown(flow.windows.*window, false);
    }
}

// The first frames of the city show the game's own readouts, never the overlay's built-in
// placeholders nor what the last game left in it: after the garage's play, after a tow and after
// a new game.
#include "builder/CityPlan.h"
#include "builder/SamplePedestrians.h"
#include "car/Car.h"
#include "car/CarHUD.h"
#include "car/HudGeometry.h"
#include "core/base/Utf8.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"
#include "render/RENDER.h"
#include "support/GameHarness.h"
#include "ui/BaseComponent.h"
#include "ui/Button.h"
#include "ui/StaticText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Appended last to a screen's root, it keeps what the screen drew in each of its frames: the
// texts of its shown text boxes, the paths of its shown components ("trafficLight/red") and
// where the view was taken from, as the tree is drawn, before anything drawn later in the frame
// changes them.
class DrawnScreen : public GUI::BaseComponent {
public:
    struct Frame {
        std::map<std::string, std::string> texts;
        std::set<std::string> shown;
        Vector3 camera;  // where the view of the frame was taken from
    };

    void draw(GUI::GUIDrawer*) override {
        Frame frame;
        Matrix4 view;
        RENDER::instance()->getTransform(view, 1);
        frame.camera = ::Transform::fromMatrix4(view).inverse().translation;
        for (GUI::BaseComponent* child : parent()->children())
            if (child != this) take(*child, "", frame);
        frames.push_back(std::move(frame));
    }

    std::vector<Frame> frames;

private:
    static void take(GUI::BaseComponent& component, const std::string& above, Frame& frame) {
        if (!component.isVisible()) return;
        const std::string path = above.empty() ? component.name() : above + "/" + component.name();
        frame.shown.insert(path);
        if (const auto* text = dynamic_cast<GUI::StaticText*>(&component))
            if (!text->textRun.text.empty())
                frame.texts[path] = Base::utf8FromUtf16(text->textRun.text);
        for (GUI::BaseComponent* child : component.children()) take(*child, path, frame);
    }
};

// The garage's button back to the main menu, by its tag.
constexpr int32_t garageBackButton = 7;

GUI::BaseComponent* buttonTagged(GUI::BaseComponent* window, int32_t tag) {
    if (window)
        for (GUI::BaseComponent* child : window->children())
            if (dynamic_cast<GUI::Button*>(child) && child->tag() == tag) return child;
    return nullptr;
}

class FirstCityFrames : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.startNewGame(0, true));
        overlay = harness.game().windows.overlay;
        ASSERT_NE(overlay, nullptr);
        drawn = new DrawnScreen;
        overlay->addChild(drawn);
    }

    // The garage's play to a few frames of driving; every overlay frame drawn on the way shows
    // the money, a standing car's speed and gear, no timer box without an order, of the traffic
    // light's lamps not all three, over a view taken from behind the car.
    void expectOwnReadoutsFromPlay(const std::string& after) {
        SCOPED_TRACE(after);
        drawn->frames.clear();
        ASSERT_TRUE(harness.playLevel());
        harness.frames(3);
        ASSERT_FALSE(drawn->frames.empty());
        const std::string money = std::to_string(PlayerStats::instance().money);
        const std::string gear = gearText(hudGear(*harness.car()));
        const Vector3 car = harness.car()->getTransform().translation;
        for (size_t i = 0; i < drawn->frames.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "city frame " << i + 1);
            const DrawnScreen::Frame& frame = drawn->frames[i];
            for (const auto& [path, text] : frame.texts) {
                EXPECT_NE(text, "1234") << path;
                EXPECT_NE(text, "1:30") << path;
            }
            EXPECT_EQ(frame.texts.count("text_money") ? frame.texts.at("text_money") : "-", money);
            EXPECT_EQ(frame.texts.count("speed") ? frame.texts.at("speed") : "-", "0");
            EXPECT_EQ(frame.texts.count("gear") ? frame.texts.at("gear") : "-", gear);
            EXPECT_FALSE(frame.shown.count("char"))
                << "a timer box without an order: "
                << (frame.texts.count("char/text_time") ? frame.texts.at("char/text_time") : "");
            EXPECT_FALSE(frame.shown.count("trafficLight/red") &&
                         frame.shown.count("trafficLight/yellow") &&
                         frame.shown.count("trafficLight/green"))
                << "all three lamps lit";
            EXPECT_LT((frame.camera - car).length(), 10.0f)
                << "the view from " << frame.camera.x << ", " << frame.camera.y << ", "
                << frame.camera.z << "; the car at " << car.x << ", " << car.y << ", " << car.z;
        }
    }

    // From the start, the pedestrian ahead of it boards on an order; the HUD shows its timer.
    void boardThePedestrianAheadOfTheStart() {
        harness.play().drawOrdersFrom(1010);
        const Vector3 standing = Builder::pedestrianAheadOfStart(Builder::CityPlan::chosen());
        const Vector3 start = harness.car()->getTransform().translation;
        ASSERT_TRUE(harness.driveTo({{standing.x, start.z}}));
        ASSERT_TRUE(harness.runUntil([] { return GameProcess::instance().briefingPending; }, 5,
                                     "the briefing"));
        if (harness.state() == TaskBriefing) {
            harness.press("menuEnter");
            harness.frames(1);
        }
        harness.press("menuEnter");
        ASSERT_TRUE(harness.runUntil([] { return RideState::rider() != nullptr; }, 10,
                                     "the boarding"));
        harness.frames(30);
        ASSERT_FALSE(drawn->frames.empty());
        ASSERT_TRUE(drawn->frames.back().texts.count("char/text_time")) << "no timer on the ride";
    }

    GameHarness harness{1010};
    GUI::BaseComponent* overlay = nullptr;
    DrawnScreen* drawn = nullptr;
};

// A new game's first play; a tow away from a ride whose timer the HUD showed, and the play
// after it; another ride, given up for a new game from the garage's way back to the menu, and
// that game's first play.
TEST_F(FirstCityFrames, ShowTheGamesOwnReadoutsAfterPlayATowAndANewGame) {
    ASSERT_NO_FATAL_FAILURE(expectOwnReadoutsFromPlay("the first play"));

    ASSERT_NO_FATAL_FAILURE(boardThePedestrianAheadOfTheStart());
    ASSERT_TRUE(harness.towToGarage());
    ASSERT_EQ(harness.state(), InGarage);
    ASSERT_NO_FATAL_FAILURE(expectOwnReadoutsFromPlay("a tow from a ride"));

    ASSERT_NO_FATAL_FAILURE(boardThePedestrianAheadOfTheStart());
    ASSERT_TRUE(harness.towToGarage());
    ASSERT_TRUE(harness.click(buttonTagged(harness.game().windows.garageWindow,
                                           garageBackButton)));
    ASSERT_TRUE(harness.startNewGame(0, true));
    ASSERT_NO_FATAL_FAILURE(expectOwnReadoutsFromPlay("a new game after a ride"));
}

// A tow called at speed: the car's speed stays behind with the last game, and the next play
// starts with the car standing and its speedometer at 0.
TEST_F(FirstCityFrames, ShowAStandingCarAfterATowAtSpeed) {
    ASSERT_TRUE(harness.playLevel());
    harness.hold("carThrottle", true);
    harness.frames(180);
    harness.hold("carThrottle", false);
    ASSERT_GT(hudRoadSpeed(*harness.car()), 20 / 3.6f) << "no speed to tow away from";
    ASSERT_TRUE(harness.towToGarage());
    ASSERT_NO_FATAL_FAILURE(expectOwnReadoutsFromPlay("a tow at speed"));
}

}  // namespace

#include "car/Car.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Place.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficLights.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A game played headless to its first frame of driving.
class GameFlow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.startNewGame());
        ASSERT_TRUE(harness.playLevel());
    }

    Game& game() { return harness.game(); }

    GameHarness harness;
};

// A registry that finds one light ahead at a set distance.
class LightAhead : public Traffic::TrafficLightRegistry {
public:
    LightAhead(Traffic::Structure* owner, Traffic::TrafficLight& found, float distance)
        : TrafficLightRegistry(owner), found_(found), distance_(distance) {}
    Traffic::FoundLight FindAhead(const Vector3&, const Vector3&, float,
                                  std::u16string& outName) const override {
        outName = u"test light";
        return {&found_, distance_};
    }

private:
    Traffic::TrafficLight& found_;
    float distance_;
};

class StillLight : public Traffic::TrafficLight {
public:
    void Update() override {}
};

// An order to anywhere that asks for the rules kept: the first of its kind is explained.
Order keepingTheRules() {
    Order order;
    order.name = u"вокзал";
    order.condition = Order::KeepRules;
    order.time = 2.5f;
    return order;
}

}  // namespace

// Each window of the driving state, opened as the game opens it, stays up without a key and
// closes on either key, back to driving; the key goes no further, so an escape does not go on to
// offer towing. The passenger's reminder leaves with the ride's results or fine, not with a
// police fine. The briefing's first explanation gives way to the briefing itself, which still
// waits for an answer of its own.
TEST_F(GameFlow, TheWindowsCloseOnEnterOrEscape) {
    struct Case {
        GameState state;
        void (*open)(Game&);
        // Null for the briefing, which has screens of its own.
        GUI::BaseComponent* Game::Windows::*window;
        bool clearsReminder;
    };
    const Case cases[] = {
        {Results, [](Game& g) { g.showResults(100, 10, 5, 60, 50, 20); },
         &Game::Windows::resultsWindow, true},
        {PassengerFine, [](Game& g) { g.showFinesResult(u"опоздание", 50); },
         &Game::Windows::fineWindow, true},
        {TrafficFine, [](Game& g) { g.chargeFine(u"проезд на красный свет", 300); },
         &Game::Windows::fineWindow, false},
        {TaskBriefing,
         [](Game& g) {
             g.briefingExplained = {};
             g.showTaskBriefing(keepingTheRules(), 150);
         },
         nullptr, false},
    };
    GUI::BaseComponent* overlay = game().windows.overlay;
    for (const Case& c : cases)
        for (const char* key : {"menuEnter", "menuESC"}) {
            SCOPED_TRACE(testing::Message() << "state " << c.state << ", " << key);
            PlayerStats::instance().money = 1000;
            WindowFill::setText(overlay, "task", u"к любому месту");
            WindowFill::setVisible(overlay, "task_back", true);
            c.open(game());
            ASSERT_EQ(harness.state(), c.state);
            harness.frames(1);
            EXPECT_EQ(harness.state(), c.state) << "closed without a key";

            harness.press(key);
            harness.frames(1);
            EXPECT_EQ(harness.state(), Driving);
            EXPECT_EQ(overlay->findChild("task_back")->isVisible(), !c.clearsReminder);
            EXPECT_EQ(WindowFill::text(overlay, "task").empty(), c.clearsReminder);
            if (c.window) {
                EXPECT_FALSE((game().windows.*c.window)->isVisible());
                EXPECT_FALSE(harness.car()->inputHeld);
                EXPECT_EQ(harness.screen(), "game");
            } else {
                EXPECT_EQ(harness.screen(), "task");
                EXPECT_TRUE(GameProcess::instance().briefingPending);
                EXPECT_TRUE(harness.car()->inputHeld);
            }
            harness.frames(1);
            EXPECT_EQ(harness.state(), Driving) << "the key went on to the driving";
            if (c.state != TaskBriefing) continue;
            EXPECT_TRUE(GameProcess::instance().briefingPending) << "the key answered the task";
            harness.press(key);
            harness.frames(1);
            EXPECT_FALSE(GameProcess::instance().briefingPending);
            const int32_t answer = key == std::string("menuEnter") ? 1 : 2;
            EXPECT_EQ(GameProcess::instance().briefingAnswer, answer);
            EXPECT_EQ(harness.screen(), "game");
        }
}

// A fine that leaves no money loses the car when its window closes, a passenger's as a police
// one; one rouble left keeps it.
TEST_F(GameFlow, AFineLeavingNoMoneyLosesTheCar) {
    const int32_t fine = 300;
    for (GameState window : {PassengerFine, TrafficFine})
        for (int32_t left : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "state " << window << ", " << left << " left");
            CarCatalogEntry& hatch = GameProcess::instance().catalogue.at(0);
            if (harness.state() != Driving) {
                hatch.owned = true;
                PlayerStats::instance().money = 1000;
                game().showGarage();
                ASSERT_TRUE(harness.playLevel());
            }
            PlayerStats::instance().money = fine + left;
            if (window == PassengerFine)
                game().showFinesResult(u"опоздание", fine);
            else
                game().chargeFine(u"проезд на красный свет", fine);
            ASSERT_EQ(harness.state(), window);
            EXPECT_EQ(PlayerStats::instance().money, left);
            harness.press("menuEnter");
            harness.frames(1);
            const bool kept = left == 1;
            EXPECT_EQ(harness.state(), kept ? Driving : InGarage);
            EXPECT_EQ(hatch.owned, kept);
            EXPECT_EQ(harness.screen(), kept ? "game" : "garage");
        }
}

// In the garage, losing the last usable car ends the game.
TEST_F(GameFlow, TheGarageEndsTheGameWithoutACarToPlay) {
    game().enterGarage();
    CarCatalogEntry& hatch = GameProcess::instance().catalogue.at(0);
    hatch.condition = 0.4f;
    const int32_t tenth = int32_t(0.1f * hatch.price);
    PlayerStats::instance().money = tenth + 1;
    harness.frames(2);
    EXPECT_EQ(harness.state(), InGarage);
    PlayerStats::instance().money = tenth - 1;
    harness.frames(1);
    EXPECT_EQ(harness.state(), GameOver);
    EXPECT_TRUE(game().windows.garageWindow->findChild("gameOver")->isVisible());
    EXPECT_FALSE(game().windows.playButton->isVisible());
}

// The light indicator shows a light nearer than 50 m ahead, with its lamps.
TEST_F(GameFlow, TheIndicatorShowsALightNearerThanFiftyMetres) {
    AIBubble* traffic = AIBubble::instance();
    ASSERT_NE(traffic, nullptr);
    StillLight light;
    light.lamps = {0, 1, 0};
    std::unique_ptr<Traffic::TrafficLightRegistry> kept = std::move(traffic->structure.lights);
    GUI::BaseComponent* indicator = game().windows.lightIndicator;
    for (float distance : {50.0f, 49.0f}) {
        traffic->structure.lights =
            std::make_unique<LightAhead>(&traffic->structure, light, distance);
        harness.frames(1);
        EXPECT_EQ(indicator->isVisible(), distance < 50) << distance;
    }
    EXPECT_TRUE(indicator->findChild("yellow")->isVisible());
    EXPECT_FALSE(indicator->findChild("red")->isVisible());
    EXPECT_FALSE(indicator->findChild("green")->isVisible());
    traffic->structure.lights = std::move(kept);
}

// The three movies end at once on "menuESC" and lead on as when they end by themselves.
TEST(GameMovies, EachMovieEndsOnEscapeOrByItself) {
    struct Case {
        GameState movie;
        const char* name;
        GameState next;
    };
    const Case cases[] = {{LogoMovie, "movies//logo.wmv", MainMenu},
                          {AboutMovie, "movies//about.wmv", MainMenu},
                          {IntroMovie, "movies//intro.wmv", InGarage}};
    GameHarness harness;
    harness.frames(1);
    for (const Case& c : cases)
        for (bool escape : {true, false}) {
            harness.game().state = c.movie;
            harness.game().gameInterface->playVideo(c.name);
            harness.frames(1);
            EXPECT_EQ(harness.state(), c.movie) << c.name << " has not started";
            if (escape) {
                harness.press("menuESC");
                harness.frames(1);
                EXPECT_EQ(harness.state(), c.next) << c.name;
            } else {
                EXPECT_TRUE(harness.runUntil([&] { return harness.state() == c.next; }, 120,
                                             std::string(c.name) + " ending"));
            }
            EXPECT_FALSE(harness.game().gameInterface->isVideoPlaying(c.name)) << c.name;
            EXPECT_EQ(harness.screen(), c.next == MainMenu ? "main_menu" : "garage") << c.name;
        }
}

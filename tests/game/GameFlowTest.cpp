#include "car/Car.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficLights.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace

// Each window of the driving state closes on either key, back to driving with the car free.
TEST_F(GameFlow, TheWindowsCloseOnEnterOrEscape) {
    struct Case {
        GameState state;
        GUI::BaseComponent* Game::Windows::*window;
    };
    const Case cases[] = {
        {Results, &Game::Windows::resultsWindow},
        {PassengerFine, &Game::Windows::fineWindow},
        {TrafficFine, &Game::Windows::fineWindow},
        {TaskBriefing, nullptr},
    };
    PlayerStats::instance().money = 500;
    for (const Case& c : cases)
        for (const char* key : {"menuEnter", "menuESC"}) {
            game().state = c.state;
            harness.car()->inputHeld = true;
            GUI::BaseComponent* window = c.window ? game().windows.*c.window : nullptr;
            if (window) window->setVisible(true);
            harness.press(key);
            harness.frames(1);
            EXPECT_EQ(harness.state(), Driving) << c.state << " " << key;
            if (window) EXPECT_FALSE(window->isVisible()) << c.state << " " << key;
            if (c.state == TaskBriefing)
                EXPECT_EQ(harness.screen(), "task") << key;
            else
                EXPECT_FALSE(harness.car()->inputHeld) << c.state << " " << key;
        }
}

// A fine that leaves no money loses the car when its window closes; one rouble keeps it.
TEST_F(GameFlow, AFineLeavingNoMoneyLosesTheCar) {
    for (int32_t money : {1, 0}) {
        PlayerStats::instance().money = money;
        game().state = TrafficFine;
        harness.press("menuEnter");
        harness.frames(1);
        const bool kept = money == 1;
        EXPECT_EQ(harness.state(), kept ? Driving : InGarage) << money;
        EXPECT_EQ(GameProcess::instance().catalogue.at(0).owned, kept) << money;
    }
    EXPECT_EQ(harness.screen(), "garage");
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

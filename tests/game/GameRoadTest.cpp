#include "builder/CityPlan.h"
#include "car/Car.h"
#include "car/CarHUD.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

CarHUD* hud() {
    return dynamic_cast<CarHUD*>(liveEntity("glob\\CarHUD").get());
}

std::u16string textOf(GUI::BaseComponent* component) {
    auto* text = dynamic_cast<GUI::StaticText*>(component);
    return text ? text->textRun.text : u"(no text)";
}

const Builder::CityStreet& street(const char* name) {
    const std::vector<Builder::CityStreet>& streets = Builder::CityPlan::chosen().streets;
    return *std::find_if(streets.begin(), streets.end(),
                         [name](const Builder::CityStreet& s) { return s.name == name; });
}

}  // namespace

// From the first frame through the logo, the menu, a new game, the intro and the garage to
// driving, a drive through the city and back to the garage.
TEST(GameRoad, FromTheLogoToDrivingAndBackToTheGarage) {
    GameHarness harness;
    Game& game = harness.game();
    harness.frames(1);
    ASSERT_EQ(harness.state(), LogoMovie);
    harness.press("menuESC");
    ASSERT_TRUE(harness.runUntil([&] { return harness.state() == MainMenu; }, 1, "the menu"));
    EXPECT_EQ(harness.screen(), "main_menu");
    EXPECT_EQ(harness.application().inputMap().cursorMode(), 1);

    ASSERT_TRUE(harness.startNewGame(0));
    EXPECT_EQ(harness.screen(), "garage");
    EXPECT_EQ(PlayerStats::instance().money, 1000);
    EXPECT_TRUE(GameProcess::instance().catalogue.at(0).owned);
    EXPECT_EQ(textOf(game.windows.playButton), u"      играть!");

    ASSERT_TRUE(harness.click(game.windows.playButton));
    EXPECT_EQ(harness.state(), StartInfo);
    EXPECT_EQ(harness.screen(), "startInfo");
    EXPECT_EQ(textOf(game.windows.startInfoWindow->findChild("text")),
              u"<TAB> - карта, <пробел> - ручник, <курсорные кнопки> - управление");
    ASSERT_TRUE(harness.runUntil([&] { return harness.state() == LevelStarted; }, 3, "the level"));
    harness.frames(1);
    ASSERT_EQ(harness.state(), Driving);
    ASSERT_NE(harness.car(), nullptr);
    EXPECT_FALSE(harness.car()->inputHeld);
    ASSERT_NE(hud(), nullptr);
    EXPECT_TRUE(hud()->visible);
    ASSERT_NE(AIBubble::instance(), nullptr);
    EXPECT_TRUE(AIBubble::instance()->active);

    // East on Lenina from the start, through the crossing with Gagarina, right into Lermontova
    // and south on its lane; right-hand traffic keeps to the right of each centre line. The
    // turn starts inside the crossing, so that the car keeps off the corner's pavement and
    // whoever stands there.
    const float lenina = street("Lenina").from.y;
    const float lermontova = street("Lermontova").from.x;
    const float lane = Builder::CityPlan::streetWidth / 4;
    const Vector2 stop{lermontova - lane, lenina - 30};
    ASSERT_TRUE(harness.driveTo({{lermontova - 2, lenina - lane},
                                 {lermontova - lane, lenina - 12},
                                 stop}));
    const ::Transform& place = harness.car()->getTransform();
    EXPECT_LT((Vector2{place.translation.x, place.translation.z} - stop).length(), 1.5f);
    EXPECT_GT(place.matrix.row(1).y, 0.9f) << "the car is not upright";
    EXPECT_EQ(harness.state(), Driving);

    game.enterGarage();
    EXPECT_EQ(harness.state(), InGarage);
    EXPECT_EQ(harness.screen(), "garage");
    EXPECT_FALSE(hud()->visible);
    EXPECT_EQ(harness.application().inputMap().cursorMode(), 1);
}

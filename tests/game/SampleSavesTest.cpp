#include "app/Application.h"
#include "car/Car.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

// The game started headless in a folder of links to the sample's, where saves can be written:
// the hatch is bound.
class SampleSaves : public testing::Test {
protected:
    SampleSaves() {
        GameProcess::reset();
        PlayerStats::reset();
        application = std::make_unique<Application>(nullptr);
        application->update(0.02f);
    }
    ~SampleSaves() override {
        application->terminate();
        GameProcess::reset();
        PlayerStats::reset();
    }

    static Game& game() { return *Game::instance(); }

    SampleFolderWithoutMovies folder;
    std::unique_ptr<Application> application;
};

}  // namespace

TEST_F(SampleSaves, TheSevenCarsAndTheBoundCarsDamageRoundTripThroughTheAutosaveSlot) {
    const Base::RCRef<Car> hatch = game().getCar();
    ASSERT_TRUE(hatch);
    ASSERT_GE(hatch->damage.zones.size(), 2u);
    for (size_t i = 0; i < hatch->damage.zones.size(); ++i)
        hatch->damage.zones[i].level = int32_t(i % 3);
    std::ostringstream damage;
    hatch->writeDamage(damage);

    std::vector<CarCatalogEntry>& cars = GameProcess::instance().catalogue;
    ASSERT_EQ(cars.size(), 7u);
    for (size_t i = 0; i < cars.size(); ++i) {
        cars[i].owned = i % 2 == 0;
        cars[i].fuel = cars[i].tankCapacity / float(i + 1);
        cars[i].condition = 1 / float(i + 1);
        if (i > 0) cars[i].damageText = std::string(i, char('0' + i % 3));
    }
    PlayerStats::instance().money = 4321;
    game().hintShown[10] = true;
    ASSERT_TRUE(game().saveGame(7));
    EXPECT_EQ(cars[0].damageText, damage.str());
    const SaveGame saved = game().makeSave();

    for (CarCatalogEntry& car : cars) car.damageText = "1";
    PlayerStats::reset();
    game().hintShown = {};
    ASSERT_EQ(game().loadGame(7), Game::SlotLoad::loaded);
    EXPECT_EQ(game().makeSave(), saved);
}

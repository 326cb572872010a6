/*
 * Drives saving and loading through the running game: the slot list with its captions and preview,
 * the clicks that load or save, and the way into the garage afterwards. The tests set the shared
 * player statistics and car catalogue, write slots with saveInto() or spoil them with damage(),
 * then change the live values so that only a real load can bring the old ones back. What a slot
 * click does depends on game().state, so that is set before each direct call. Screens and labels
 * are then read back from the windows.
 */
#include "app/Application.h"
#include "car/Car.h"
#include "core/base/FileReplace.h"
#include "game/Game.h"
#include "game/Garage.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "render/NuboFontImpl.h"
#include "support/DrawableText.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"
#include "support/TempFolder.h"
#include "ui/GameInterface.h"
#include "ui/ListBox.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

// The game started headless in a folder of links to the sample's, where saves can be written:
// the hatch is bound.
class SampleSaves : public testing::Test {
protected:
    SampleSaves() {
        // Statistics and process state outlive one application, so they are cleared before it
        // starts and again after it ends; otherwise money or cars from one test would show up in
        // the next.
        GameProcess::reset();
        PlayerStats::reset();
        application = std::make_unique<Application>(nullptr);
        application->update(0.02f);
        startLevel(*application, 0.02f);
    }
    ~SampleSaves() override {
        application->terminate();
        GameProcess::reset();
        PlayerStats::reset();
    }

    static Game& game() { return *Game::instance(); }
    static GUI::BaseComponent& window() { return *game().windows.loadSaveWindow; }
    // The cast to a reference throws if the child is not a list box, so a changed layout fails at
    // once.
    static GUI::ListBox& slotList() {
        return dynamic_cast<GUI::ListBox&>(*window().findChild("loadSave"));
    }
    static GUI::BaseComponent& preview() { return *window().findChild("info"); }
    static std::u16string textOf(GUI::BaseComponent* component) {
        auto* text = dynamic_cast<GUI::StaticText*>(component);
        // A missing component and one that is not text both give the marker, so a comparison fails
        // with a readable message instead of a null access.
        return text ? text->textRun.text : u"(no text)";
    }
    static std::u16string title() { return textOf(window().findChild("title")); }
    static bool currentScreenIs(const char* name) {
        GameInterface& interface = *game().gameInterface;
        // With no screen shown the root is null and the answer is false, whatever the name.
        return interface.gui().root() && interface.gui().root() == interface.screens().at(name);
    }
    // A save of this play time, money, character and owned cars.
    static void saveInto(int32_t slot, float playTime, int32_t money = 0, int32_t character = 0,
                         std::vector<size_t> owned = {0}) {
        // The save is made from the live statistics and catalogue, so these keep the given values
        // afterwards; tests that load must overwrite or reset them first.
        PlayerStats& stats = PlayerStats::instance();
        stats.playTime = playTime;
        stats.money = money;
        stats.character = character;
        std::vector<CarCatalogEntry>& cars = GameProcess::instance().catalogue;
        for (size_t i = 0; i < cars.size(); ++i)
            cars[i].owned = std::find(owned.begin(), owned.end(), i) != owned.end();
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(game().saveGame(slot));
    }
    static void damage(int32_t slot) {
        // The file breaks off after two words, the second of them not a number, so it exists but
        // cannot be read as a save.
        TempFolder::writeFile("save/player" + std::to_string(slot) + ".asg", {'1', ' ', 'x'});
    }
    bool hover(int32_t slot) {
        return game().showSlotInfo({&slotList(), slotList().items()[size_t(slot)], slot, true});
    }

    SampleFolderWithoutMovies folder;
    std::unique_ptr<Application> application;
};

// How wide the row's caption is laid out in its font, on one line.
float captionWidth(GUI::ListBox::Item& row) {
    // Without a font the width is 0, which the caller's check for a positive width turns into a
    // failure.
    auto* font = row.font() ? dynamic_cast<NuboFontImpl*>(row.font()->font.get()) : nullptr;
    if (!font) return 0;
    // Works on a copy, so the row's own text run is left as it is.
    TextRun run = row.textRun;
    font->buildText(&run, 1, sizeof run);
    // The box is 10000 wide, far more than a caption needs, so no line is wrapped and the widest
    // line is the full caption.
    const float wide[12] = {0, 0, 0, 10000, 0, 0, 10000, 1000, 0, 0, 1000, 0};
    float height = 0;
    font->layout(wide, &height);
    float width = 0;
    for (const TextLine& line : font->lines()) width = std::max(width, line.width);
    // The font now holds the text built here, so the row has to build its own again.
    row.invalidate();
    return width;
}

}  // namespace

TEST_F(SampleSaves, TheSevenCarsAndTheBoundCarsDamageRoundTripThroughTheAutosaveSlot) {
    const Base::RCRef<Car> hatch = game().getCar();
    ASSERT_TRUE(hatch);
    ASSERT_GE(hatch->damage.zones.size(), 2u);
    // Levels cycle through 0, 1, 2, so neighbouring zones differ and a mixed-up order would show
    // in the text.
    for (size_t i = 0; i < hatch->damage.zones.size(); ++i)
        hatch->damage.zones[i].level = int32_t(i % 3);
    std::ostringstream damage;
    hatch->writeDamage(damage);

    std::vector<CarCatalogEntry>& cars = GameProcess::instance().catalogue;
    ASSERT_EQ(cars.size(), 7u);
    // Gives the cars different values so that swapped entries would show: car 2 is owned, has a
    // third of its tank, condition 1/3 and the damage text "22". Car 0 gets no text here because
    // saving must fill it in from the bound car.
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
    // Taken after saving, when the catalogue already has the bound car's damage text, so it can be
    // compared with the state after loading.
    const SaveGame saved = game().makeSave();

    // Overwrites the damage texts, statistics and hints, so the final comparison holds only if
    // loading puts them back.
    for (CarCatalogEntry& car : cars) car.damageText = "1";
    PlayerStats::reset();
    game().hintShown = {};
    ASSERT_EQ(game().loadGame(7), Game::SlotLoad::loaded);
    EXPECT_EQ(game().makeSave(), saved);
}

TEST_F(SampleSaves, TheSlotListLabelsEachSlotByItsFile) {
    // Seconds are cut off and minutes padded to two digits: 3725 s is 1 h 02 min, 59 s is 0 h 00
    // min, and 45240 s is 12 h 34 min. Slot 7 has the same play time as slot 1 but shows the
    // autosave caption instead.
    saveInto(1, 3725);
    saveInto(2, 59);
    damage(3);
    saveInto(4, 45240);
    saveInto(7, 3725);
    game().fillSlotList();
    EXPECT_TRUE(window().isVisible());
    const std::u16string labels[8] = {u"ПУСТО",      u"1 Ч : 02 Мин",  u"0 Ч : 00 Мин",
                                      u"ПОВРЕЖДЕНО", u"12 Ч : 34 Мин", u"ПУСТО",
                                      u"ПУСТО",      u"АВТО"};
    for (size_t slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(textOf(slotList().items()[slot]), labels[slot]);
        expectDrawable(labels[slot]);
        const float width = captionWidth(*slotList().items()[slot]);
        EXPECT_GT(width, 0);
        EXPECT_LE(width, slotList().width());
    }
}

TEST_F(SampleSaves, ThePreviewShowsTheSlotsMoneyCarsAndCharacter) {
    saveInto(1, 10, 4321, 1, {0, 2, 6});
    damage(2);
    game().fillSlotList();
    EXPECT_TRUE(hover(1));
    EXPECT_TRUE(preview().isVisible());
    EXPECT_EQ(textOf(preview().findChild("desc_money")), u"4321");
    // The preview has one child per car, named by its index, and only those of the owned cars may
    // be visible.
    for (int32_t car = 0; car < 7; ++car)
        EXPECT_EQ(preview().findChild(std::to_string(car).c_str())->isVisible(),
                  car == 0 || car == 2 || car == 6)
            << car;
    for (int32_t character = 0; character < 3; ++character)
        EXPECT_EQ(preview().findChild(("char" + std::to_string(character)).c_str())->isVisible(),
                  character == 1)
            << character;
    // Slot 0 has no file, so hovering it must hide the preview that slot 1 opened.
    hover(0);
    EXPECT_FALSE(preview().isVisible());
    // Opens the preview again, so that the damaged slot has to hide it by itself.
    hover(1);
    hover(2);
    EXPECT_FALSE(preview().isVisible());
}

TEST_F(SampleSaves, AClickLoadsInTheLoadMenuAndSavesInTheSaveMenuThenTheGarage) {
    saveInto(4, 100, 777, 2);
    // Clears the money and character that saveInto() left behind; the values checked below can
    // then come only from the slot.
    PlayerStats::reset();
    game().state = LoadMenu;
    EXPECT_TRUE(game().onSlotClick(slotList().items()[4]));
    EXPECT_EQ(PlayerStats::instance().money, 777);
    EXPECT_EQ(PlayerStats::instance().character, 2);
    EXPECT_EQ(game().state, InGarage);
    EXPECT_TRUE(currentScreenIs("garage"));
    EXPECT_FALSE(window().isVisible());
    const Base::RCRef<Garage> showroom = entityAs<Garage>(game().getGarage());
    ASSERT_TRUE(showroom);
    EXPECT_TRUE(showroom->shown);
    // The showroom must show the character from the save, not the one chosen before.
    EXPECT_EQ(showroom->selectedVariant, 2);

    PlayerStats::instance().money = 888;
    game().state = SaveMenu;
    EXPECT_TRUE(game().onSlotClick(slotList().items()[5]));
    EXPECT_EQ(Game::readSlot(5)->money, 888);
    EXPECT_EQ(game().state, InGarage);
    EXPECT_TRUE(currentScreenIs("garage"));
}

TEST_F(SampleSaves, AnEmptySlotClickedInTheLoadMenuDoesNothing) {
    // Starts from a known screen, so an unwanted switch to the garage would be noticed. The click
    // still returns true although nothing is loaded.
    game().gameInterface->selectScreen("main_menu");
    game().state = LoadMenu;
    PlayerStats::instance().money = 55;
    EXPECT_TRUE(game().onSlotClick(slotList().items()[3]));
    EXPECT_EQ(PlayerStats::instance().money, 55);
    EXPECT_EQ(game().state, LoadMenu);
    EXPECT_TRUE(currentScreenIs("main_menu"));
}

TEST_F(SampleSaves, ADamagedSlotStaysInTheLoadMenuAndSaysSo) {
    damage(3);
    game().gameInterface->selectScreen("main_menu");
    game().state = LoadMenu;
    PlayerStats::instance().money = 55;
    EXPECT_TRUE(game().onSlotClick(slotList().items()[3]));
    EXPECT_EQ(PlayerStats::instance().money, 55);
    EXPECT_EQ(game().state, LoadMenu);
    EXPECT_TRUE(currentScreenIs("main_menu"));
    EXPECT_EQ(title(), u"Сохранение повреждено и не загружено");
    expectDrawable(title());
}

TEST_F(SampleSaves, AFailedSaveStaysInTheSaveMenuAndKeepsTheOldFile) {
    saveInto(6, 100);
    const std::vector<uint8_t> old = TempFolder::readFile("save/player6.asg");
    // A directory stands where the temporary file would be written, so the save fails before it
    // can replace the old file.
    std::filesystem::create_directories(Base::temporaryFileFor("save/player6.asg"));
    game().gameInterface->selectScreen("main_menu");
    game().state = SaveMenu;
    PlayerStats::instance().money = 999;
    EXPECT_TRUE(game().onSlotClick(slotList().items()[6]));
    EXPECT_EQ(TempFolder::readFile("save/player6.asg"), old);
    EXPECT_EQ(game().state, SaveMenu);
    EXPECT_TRUE(currentScreenIs("main_menu"));
    EXPECT_EQ(title(), u"Не удалось сохранить игру");
    expectDrawable(title());
}

TEST_F(SampleSaves, SavingAndLoadingThroughTheMenuRestoresTheMoneyAndTheCar) {
    std::vector<CarCatalogEntry>& cars = GameProcess::instance().catalogue;
    // Presses the real menu button by its child name, so the menu's own handler sets the state:
    // "1" opens loading and "2" opens saving.
    const auto clickMenu = [](const char* button) {
        auto* shown = dynamic_cast<GUI::Button*>(game().windows.mainMenuWindow->findChild(button));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->fireClick());
    };
    PlayerStats::instance().money = 3210;
    cars[2].owned = true;
    game().carIndex = 2;
    game().gameInterface->selectScreen("main_menu");
    game().state = MainMenu;
    clickMenu("2");
    ASSERT_EQ(game().state, SaveMenu);
    EXPECT_TRUE(slotList().items()[1]->fireClick());
    ASSERT_EQ(game().state, InGarage);

    // Changes each of the three saved values, so a load that misses one is caught.
    PlayerStats::instance().money = 5;
    cars[2].owned = false;
    game().carIndex = 0;
    game().state = MainMenu;
    clickMenu("1");
    ASSERT_EQ(game().state, LoadMenu);
    EXPECT_TRUE(slotList().items()[1]->fireClick());
    EXPECT_EQ(game().state, InGarage);
    EXPECT_EQ(PlayerStats::instance().money, 3210);
    EXPECT_TRUE(cars[2].owned);
    EXPECT_EQ(game().carIndex, 2);
    // The garage opens on the loaded car with the loaded money.
    EXPECT_TRUE(currentScreenIs("garage"));
    EXPECT_EQ(textOf(game().windows.garageWindow->findChild("money")), u"3210");
    // The expected name is read from the button of car 2 rather than written out here.
    EXPECT_EQ(textOf(game().windows.garageWindow->findChild("car_name")),
              textOf(game().windows.garageWindow->findChild("2")));
}

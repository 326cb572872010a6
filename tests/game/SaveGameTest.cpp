/*
 * Checks the text form of a save: its exact spacing, its float precision, how freely words may be
 * separated when read, and the refusal of an empty catalogue. Most tests start from twoCarSave()
 * and compare whole saves.
 */
#include "core/base/Errors.h"
#include "game/SaveGame.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One entry per car in the save; parse takes this list along with the text.
const std::vector<float> twoTanks = {40, 60};

SaveGame twoCarSave() {
    SaveGame save;
    save.tariffFactor = 2.5f;
    save.money = 1000;
    save.earned = -20;
    save.character = 2;
    save.playTime = 3725.5f;
    save.cars = {{true, 40, 1, "0120"}, {false, 12.5f, 0.5f, ""}};
    save.briefingExplained = {true, false, false, true};
    save.hintShown[10] = true;
    save.carIndex = 1;
    return save;
}

}  // namespace

TEST(SaveGameText, SpacesEachValueAsTheFileDoes) {
    // Two spaces come before each damage text, and an empty one is written as "-" so that the word
    // count stays the same. After the cars come four briefing flags, eleven hints and the car
    // index.
    EXPECT_EQ(twoCarSave().format(),
              "2.5 1000 -20 2 3725.5 1 40 1  0120 0 12.5 0.5  - 1 0 0 1 0 0 0 0 0 0 0 0 0 0 1 1");
}

TEST(SaveGameText, FloatsKeepNineDigitsAndReadBackExactly) {
    SaveGame save = twoCarSave();
    save.playTime = 1234567.875f;  // six digits would write 1.23457e+06
    save.cars[1].fuel = 0.1f;
    const std::string text = save.format();
    EXPECT_NE(text.find(" 1234567.88 "), std::string::npos) << text;
    EXPECT_NE(text.find(" 0.100000001 "), std::string::npos) << text;
    EXPECT_EQ(SaveGame::parse(text, twoTanks), save);
}

TEST(SaveGameText, WordsMaySplitAtAnyWhiteSpace) {
    const std::string text =
        "2.5\t1000 -20 2 3725.5\n1 40 1 0120\r\n0 12.5 0.5 -   1 0 0 1 0 0 0 0 0 0 0 0 0 0 1 1\n";
    EXPECT_EQ(SaveGame::parse(text, twoTanks), twoCarSave());
}

TEST(SaveGameText, AnEmptyCatalogueTakesNoSave) {
    EXPECT_THROW(SaveGame::parse("2.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", {}),
                 Base::Errors::Simple);
}

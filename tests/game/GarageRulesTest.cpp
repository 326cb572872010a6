#include "game/GameHints.h"
#include "game/GarageRules.h"
#include "ui/BaseComponent.h"

#include <gtest/gtest.h>

namespace {

CarCatalogEntry car(bool owned, float condition, float price = 1000) {
    CarCatalogEntry entry;
    entry.owned = owned;
    entry.condition = condition;
    entry.price = price;
    return entry;
}

}  // namespace

// The bars blink from 0.5 down for the first car, from 1/3 for the second, from 0.25 for the
// third; a wreck always blinks.
TEST(GarageRules, ACriticalConditionDependsOnTheCar) {
    struct Case {
        int32_t carIndex;
        float condition;
        bool critical;
    };
    const Case cases[] = {
        {0, 0.5f, true},  {0, 0.51f, false}, {1, 1.0f / 3, true}, {1, 0.34f, false},
        {2, 0.25f, true}, {2, 0.26f, false}, {6, 0.0f, true},     {0, 1.0f, false},
        // A save may hold any condition from 0 to 1: 1/condition beyond the int32 range.
        {0, 1e-10f, true}, {6, 4e-10f, true}, {6, 1e-38f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCriticalCondition(c.condition, c.carIndex), c.critical)
            << "car " << c.carIndex << " at " << c.condition;
}

// The game is over when no car can be bought, driven or repaired to half its condition.
TEST(GarageRules, TheGameIsOverWithoutACarToPlay) {
    struct Case {
        const char* what;
        std::vector<CarCatalogEntry> cars;
        int32_t money;
        bool over;
    };
    const Case cases[] = {
        {"owned at 0.4, money over 0.1 x price", {car(true, 0.4f), car(false, 1, 5000)}, 101, false},
        {"owned at 0.4, money under 0.1 x price", {car(true, 0.4f), car(false, 1, 5000)}, 99, true},
        {"owned at half condition, no money", {car(true, 0.5f)}, 0, false},
        {"not owned, money for it", {car(false, 1)}, 1000, false},
        {"not owned, one rouble short", {car(false, 1)}, 999, true},
        {"owned wreck, money short of half its price", {car(true, 0)}, 499, true},
        {"no cars", {}, 100000, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isGameOver(c.cars, c.money), c.over) << c.what;
}

// The opacity is a triangle wave between 0 and 1 twice a second.
TEST(GameHints, BlinkTwiceASecond) {
    EXPECT_FLOAT_EQ(hintOpacity(0), 0);
    EXPECT_FLOAT_EQ(hintOpacity(0.125f), 0.5f);
    EXPECT_FLOAT_EQ(hintOpacity(0.25f), 1);
    EXPECT_FLOAT_EQ(hintOpacity(0.375f), 0.5f);
    EXPECT_FLOAT_EQ(hintOpacity(0.75f), 1);
}

// A hint blinks until its time is over, is then hidden and its flag set, and stays so.
TEST(GameHints, AHintEndsOnceAndStaysHidden) {
    GUI::BaseComponent hint;
    hint.setVisible(false);
    float timer = 0;
    bool shown = false;
    EXPECT_FALSE(blinkHint(&hint, timer, shown, 1, 0.25f));
    EXPECT_TRUE(hint.isVisible());
    EXPECT_FLOAT_EQ(hint.scale(), 1);
    EXPECT_FALSE(blinkHint(&hint, timer, shown, 1, 0.75f));
    EXPECT_TRUE(blinkHint(&hint, timer, shown, 1, 0.01f));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_FALSE(blinkHint(&hint, timer, shown, 1, 0.25f));
    EXPECT_FALSE(hint.isVisible());
    // Without a component only the time counts.
    float otherTimer = 0;
    bool otherShown = false;
    EXPECT_TRUE(blinkHint(nullptr, otherTimer, otherShown, 0.5f, 0.6f));
    EXPECT_TRUE(otherShown);
}

// Deleting the settings file is how players get the defaults back: the game folder as the builder
// writes it starts on them, and on them too when the file is damaged, which is kept as it is.
#include "core/res/Settings.h"
#include "game/GameState.h"
#include "support/GameHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

TEST(StartWithoutSettings, TheGameReachesItsMenuWithoutItsSettingsFileOrWithADamagedOne) {
    const std::vector<uint8_t> garbage = {'n', 'o', ' ', 's', 'e', 't', 't', 'i', 'n', 'g', 's'};
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        std::string file;
        GameHarness harness(1, [&](const std::filesystem::path& folder) {
            file = (folder / "settings.bin").string();
            std::filesystem::remove(file);
            if (damaged) TempFolder::writeFile(file, garbage);
        });
        harness.frames(1);
        harness.press("menuESC");
        ASSERT_TRUE(harness.runUntil([&] { return harness.state() == MainMenu; }, 2, "the menu"));
        // As the game's end saves them: a missing file is made, a damaged one kept.
        Settings::instance().save();
        EXPECT_TRUE(std::filesystem::exists(file));
        if (damaged) {
            EXPECT_EQ(TempFolder::readFile(file), garbage);
        }
    }
}

}  // namespace

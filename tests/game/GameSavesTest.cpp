/*
 * Saves and loads the game's progress through numbered slot files and checks both the text on disk
 * and the live state afterwards. setLive puts known values into the player's statistics, the car
 * catalogue and the game, scramble replaces them, and expectLive compares them field by field, so
 * a round trip goes through these three in turn. The refusal tests start from setLive too, to show
 * that a load which fails leaves those values alone. The failure tests compare the message on
 * stderr word for word and then look at what is left in the folder.
 */
#include "car/CarSharedState.h"
#include "core/base/FileReplace.h"
#include "fuzz/support/SaveSlotEnvironment.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "game/SaveFile.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// The live values a save covers, set and checked field by field. Flag bit i: the owned flags
// of the three cars, then the four briefing flags, then the eleven hint flags.
struct Progress {
    // Bits 0 to 2 are the owned flags, 3 to 6 the briefings and 7 to 17 the hints. For example
    // 0b101 owns cars 0 and 2 with nothing explained or shown yet.
    uint32_t flags = 0;
    // Three shapes of damage text: one with a leading zero, which would be lost if the text were
    // read as a number, an empty one, which the file has to write as "-" to keep its word count,
    // and a single digit.
    std::array<std::string, 3> damage = {"0120", "", "2"};
};

// 18 bits, so the pattern with all of them set is 0x3ffff. A flag added to the save has to be
// added here and to the shifts in setLive and expectLive.
constexpr int32_t flagCount = 3 + 4 + 11;

// Fills each car by its index, so the three differ and a mix-up between them shows. The catalogue
// must hold no more than three cars, since the damage texts are indexed by the same number.
void setLive(Game& game, const Progress& progress) {
    PlayerStats& stats = PlayerStats::instance();
    stats.tariffFactor = 1.75f;
    stats.money = 123456;
    stats.earned = 654321;
    stats.character = 2;
    stats.playTime = 3725.5f;
    std::vector<CarCatalogEntry>& cars = GameProcess::instance().catalogue;
    for (size_t i = 0; i < cars.size(); ++i) {
        cars[i].owned = progress.flags >> i & 1;
        cars[i].fuel = 5.25f * float(i + 1);
        // Gives 1, 0.7 and 0.4. The last two have no exact float, which makes the round trip
        // depend on enough digits being written.
        cars[i].condition = 1 - 0.3f * float(i);
        cars[i].damageText = progress.damage[i];
    }
    for (size_t i = 0; i < 4; ++i) game.briefingExplained[i] = progress.flags >> (3 + i) & 1;
    for (size_t i = 0; i < 11; ++i) game.hintShown[i] = progress.flags >> (7 + i) & 1;
    game.carIndex = 1;
}

// Compares floats for exact equality, with the same expressions setLive used, so a value that lost
// even its last bit on the way through the text fails.
void expectLive(const Game& game, const Progress& progress) {
    const PlayerStats& stats = PlayerStats::instance();
    EXPECT_EQ(stats.tariffFactor, 1.75f);
    EXPECT_EQ(stats.money, 123456);
    EXPECT_EQ(stats.earned, 654321);
    EXPECT_EQ(stats.character, 2);
    EXPECT_EQ(stats.playTime, 3725.5f);
    const std::vector<CarCatalogEntry>& cars = GameProcess::instance().catalogue;
    for (size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(i);
        // The shift binds tighter than the &, so this takes bit i alone.
        EXPECT_EQ(cars[i].owned, bool(progress.flags >> i & 1));
        EXPECT_EQ(cars[i].fuel, 5.25f * float(i + 1));
        EXPECT_EQ(cars[i].condition, 1 - 0.3f * float(i));
        EXPECT_EQ(cars[i].damageText, progress.damage[i]);
    }
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(game.briefingExplained[i], bool(progress.flags >> (3 + i) & 1)) << i;
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(game.hintShown[i], bool(progress.flags >> (7 + i) & 1)) << i;
    EXPECT_EQ(game.carIndex, 1);
}

// Other values everywhere, a damage text on every car among them.
void scramble(Game& game) {
    PlayerStats::instance() = PlayerStats();
    for (CarCatalogEntry& car : GameProcess::instance().catalogue) {
        car = SaveSlotEnvironment::threeCars()[0];
        // Not empty on purpose: a load that skipped the "-" of an undamaged car would leave "1111"
        // behind and be caught by expectLive.
        car.damageText = "1111";
    }
    game.briefingExplained = {};
    game.hintShown = {};
    game.carIndex = 0;
}

// The iterator pair picks the string's range constructor, and comparing strings instead of byte
// vectors keeps a failed expectation readable.
std::string fileText(const std::string& path) {
    const std::vector<uint8_t> bytes = TempFolder::readFile(path);
    return {bytes.begin(), bytes.end()};
}

class GameSaves : public testing::Test {
protected:
    Game& game() { return environment.game(); }
    // As the messages name it, in the game folder.
    static std::string slotName(int32_t slot) {
        return "save/player" + std::to_string(slot) + ".asg";
    }
    // The full path for file access, as against slotName, which is what the game's messages print.
    std::string slotFile(int32_t slot) const { return environment / slotName(slot); }
    void writeSlot(int32_t slot, const std::string& text) const {
        TempFolder::writeFile(slotFile(slot), {text.begin(), text.end()});
    }

    // GoogleTest builds a new fixture for each test, so tests can reuse slot numbers without
    // seeing each other's state in this object.
    SaveSlotEnvironment environment;
};

}  // namespace

TEST_F(GameSaves, EveryFlagPatternRoundTripsThroughTheFile) {
    // None, all, and the two alternating patterns, which tell neighbouring flags apart: 0x15555
    // sets the even bits 0 to 16 and 0x2aaaa the odd bits 1 to 17. The loop below adds each flag
    // alone, which makes 22 patterns.
    std::vector<uint32_t> patterns = {0, (1u << flagCount) - 1, 0x15555, 0x2aaaa};
    for (int32_t i = 0; i < flagCount; ++i) patterns.push_back(1u << i);
    for (uint32_t flags : patterns) {
        SCOPED_TRACE(flags);
        setLive(game(), {flags});
        ASSERT_TRUE(game().saveGame(3));
        // Without this the values of setLive would still be live, and a load that did nothing
        // would pass.
        scramble(game());
        ASSERT_EQ(game().loadGame(3), Game::SlotLoad::loaded);
        expectLive(game(), {flags});
    }
}

// Pins the layout: five statistics, then owned, fuel, condition and damage for each car, then four
// briefing flags, eleven hint flags and the car index. That is 5 + 3 * 4 + 4 + 11 + 1 = 33 words.
// Two spaces stand before each damage text, and floats take up to nine significant digits, enough
// to bring back the same float: 1 - 0.3f is written as 0.699999988.
TEST_F(GameSaves, TheFileIsOneLineAsTheTableSpacesIt) {
    setLive(game(), {0b101});
    ASSERT_TRUE(game().saveGame(0));
    EXPECT_EQ(fileText(slotFile(0)),
              "1.75 123456 654321 2 3725.5 1 5.25 1  0120 0 10.5 0.699999988  - "
              "1 15.75 0.399999976  2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1");
}

// Shorter numbers than the game itself writes must load too, and each becomes the float nearest to
// its text, hence the exact comparisons with literals such as 38.1235f.
TEST_F(GameSaves, AHandMadeSixDigitFileLoads) {
    writeSlot(2,
              "2.5 1500 2500 1 3725.5 1 38.1235 0.912346  0120 0 7 1  - 1 45 0.5  2 "
              "1 0 1 0 0 1 0 0 0 0 0 0 0 0 1 2");
    ASSERT_EQ(game().loadGame(2), Game::SlotLoad::loaded);
    const PlayerStats& stats = PlayerStats::instance();
    EXPECT_EQ(stats.tariffFactor, 2.5f);
    EXPECT_EQ(stats.money, 1500);
    EXPECT_EQ(stats.earned, 2500);
    EXPECT_EQ(stats.character, 1);
    EXPECT_EQ(stats.playTime, 3725.5f);
    const std::vector<CarCatalogEntry>& cars = GameProcess::instance().catalogue;
    EXPECT_EQ(cars[0].fuel, 38.1235f);
    EXPECT_EQ(cars[0].condition, 0.912346f);
    EXPECT_EQ(cars[0].damageText, "0120");
    EXPECT_FALSE(cars[1].owned);
    EXPECT_EQ(cars[1].damageText, "");
    EXPECT_EQ(cars[2].fuel, 45.0f);
    // The 16 words after the last damage text are four briefings, 1 0 1 0, then eleven hints with
    // the second and the last set, then the car index 2.
    EXPECT_EQ(game().briefingExplained, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_TRUE(game().hintShown[1]);
    EXPECT_TRUE(game().hintShown[10]);
    EXPECT_EQ(game().carIndex, 2);
}

// A slot without a file is an ordinary case, told apart from a damaged one by its result and by
// the silence on stderr.
TEST_F(GameSaves, AnEmptySlotLoadsNothingAndSaysNothing) {
    setLive(game(), {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(game().loadGame(4), Game::SlotLoad::empty);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    expectLive(game(), {});
}

// Each file is refused whole: nothing of the live game changes, and one line names the file
// and the first word that does not fit.
TEST_F(GameSaves, ADamagedFileIsRefusedWhole) {
    const std::string good =
        "2.5 1500 2500 1 3725.5 1 38 0.9  0120 0 7 1  - 1 45 0.5  2 1 0 1 0 0 1 0 0 0 0 0 0 0 0 1 "
        "2";
    struct Case {
        const char* name;
        std::string text;
        std::string fault;
    };
    // Most cases replace one word of the good file by writing the text up to it anew and joining
    // the rest from the space after the old word. For money, "2.5 " and "1500" take characters 0
    // to 7, so the rest starts at 8. Changing the good text means recounting these offsets.
    const Case cases[] = {
        {"empty", "", "holds 0 words where 3 cars take 33"},
        {"one word short", good.substr(0, good.size() - 2), "holds 32 words where 3 cars take 33"},
        {"one word more", good + " 0", "holds 34 words where 3 cars take 33"},
        {"letters for money", "2.5 abc" + good.substr(8),
         "word 2 \"abc\" (money) is not a whole number"},
        {"money past int32", "2.5 2147483648" + good.substr(8),
         "word 2 \"2147483648\" (money) is out of range"},
        {"flag 2", "2.5 1500 2500 1 3725.5 2" + good.substr(24),
         "word 6 \"2\" (owned) is out of range"},
        {"character 3", "2.5 1500 2500 3" + good.substr(15),
         "word 4 \"3\" (character) is out of range"},
        {"car index 7 of 3", good.substr(0, good.size() - 1) + "7",
         "word 33 \"7\" (car index) is out of range"},
        {"damage 01x", "2.5 1500 2500 1 3725.5 1 38 0.9  01x" + good.substr(37),
         "word 9 \"01x\" (damage) is neither digits nor \"-\""},
        {"fuel past the tank", "2.5 1500 2500 1 3725.5 1 40.5" + good.substr(27),
         "word 7 \"40.5\" (fuel) is out of range"},
        {"condition above 1", "2.5 1500 2500 1 3725.5 1 38 1.5" + good.substr(31),
         "word 8 \"1.5\" (condition) is out of range"},
        {"tariff factor 0", "0" + good.substr(3), "word 1 \"0\" (tariff factor) is out of range"},
        {"play time nan", "2.5 1500 2500 1 nan" + good.substr(22),
         "word 5 \"nan\" (play time) is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, with a mixed flag pattern, so that a load which stopped halfway
        // would leave some value different from these.
        setLive(game(), {0x15555});
        writeSlot(5, c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(game().loadGame(5), Game::SlotLoad::damaged);
        EXPECT_EQ(
            testing::internal::GetCapturedStderr(),
            "Game: the save is damaged and not loaded: " + slotName(5) + ": " + c.fault + "\n");
        expectLive(game(), {0x15555});
    }
}

TEST_F(GameSaves, AnUnreadableOrHugeSlotFileIsDamaged) {
    // A folder where the slot's file belongs exists but cannot be read as a file, so it counts as
    // damaged and not as empty.
    fs::create_directories(slotFile(0));
    testing::internal::CaptureStderr();
    EXPECT_EQ(game().loadGame(0), Game::SlotLoad::damaged);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Game: the save is damaged and not loaded: " + slotName(0) +
                  ": cannot read: Is a directory\n");
    // One byte past the limit of 1 << 20 = 1048576 bytes. The contents are blanks, so the size has
    // to be noticed before the words are counted, or the message would be about missing words.
    writeSlot(1, std::string((1 << 20) + 1, ' '));
    testing::internal::CaptureStderr();
    EXPECT_EQ(game().loadGame(1), Game::SlotLoad::damaged);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Game: the save is damaged and not loaded: " + slotName(1) +
                  ": larger than 1048576 bytes, which no save is\n");
}

TEST_F(GameSaves, AFolderInTheWayOfTheTemporaryFileKeepsTheOldSave) {
    setLive(game(), {});
    ASSERT_TRUE(game().saveGame(6));
    const std::vector<uint8_t> old = TempFolder::readFile(slotFile(6));
    // The folder holds another one, so a plain remove could not clear it out of the way.
    fs::create_directories(Base::temporaryFileFor(slotFile(6)) + "/inside");
    // All 18 flags are set where the old save has none, so the byte comparison at the end would
    // notice if the new save had got through.
    setLive(game(), {0x3ffff});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game().saveGame(6));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Game: the game is not saved: " + slotName(6) + ": cannot create " +
                  Base::temporaryFileFor(slotName(6)) + ": File exists\n");
    EXPECT_EQ(TempFolder::readFile(slotFile(6)), old);
    EXPECT_TRUE(fs::is_directory(Base::temporaryFileFor(slotFile(6)) + "/inside"));
}

TEST_F(GameSaves, ADiskFullMidWriteKeepsTheOldSave) {
    setLive(game(), {});
    ASSERT_TRUE(game().saveGame(1));
    const std::vector<uint8_t> old = TempFolder::readFile(slotFile(1));
    // A save larger than the files the process may now write; the limit's signal is ignored so
    // that the write fails instead.
    GameProcess::instance().catalogue[2].damageText = std::string(8000, '1');
    // The limit holds for the whole process, so the old one is kept here to be put back after the
    // save.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Half of the 8000 characters would not fit. Only the soft limit is lowered; the hard one
    // stays, so raising it again needs no privilege.
    small.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    // The result is held in a variable and judged after the limit and the signal handler are back,
    // so the checks and their output do not run under the small limit.
    const bool saved1 = game().saveGame(1);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Game: the game is not saved: " + slotName(1) + ": cannot write " +
                  Base::temporaryFileFor(slotName(1)) + ": File too large\n");
    EXPECT_EQ(TempFolder::readFile(slotFile(1)), old);
    // The partly written temporary file has to be gone as well, not just kept apart from the old
    // save.
    EXPECT_FALSE(fs::exists(Base::temporaryFileFor(slotFile(1))));
}

TEST_F(GameSaves, AMissingSaveFolderIsMade) {
    ASSERT_FALSE(fs::exists(environment / "save"));
    EXPECT_TRUE(game().saveGame(0));
    EXPECT_TRUE(fs::is_regular_file(slotFile(0)));
    EXPECT_FALSE(fs::exists(Base::temporaryFileFor(slotFile(0))));
}

// Needs a file system that tells case apart; on one that does not, "save" would be found to exist
// and the last check would fail.
TEST_F(GameSaves, ASaveFolderOfOtherCaseIsUsed) {
    fs::create_directories(environment / "Save");
    EXPECT_TRUE(game().saveGame(0));
    EXPECT_TRUE(fs::is_regular_file(environment / "Save/player0.asg"));
    EXPECT_FALSE(fs::exists(environment / "save"));
}

TEST_F(GameSaves, TheAutosaveReportsAFailureOnceUntilASaveSucceeds) {
    const std::string blocker = Base::temporaryFileFor(slotFile(autosaveSlot));
    const auto linesOf = [](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n');
    };
    // An empty folder at the temporary file's path makes each autosave fail, and unlike a filled
    // one it can be removed again by the single fs::remove below.
    fs::create_directories(blocker);
    testing::internal::CaptureStderr();
    game().autosave();
    game().autosave();
    game().autosave();
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()), 1);
    fs::remove(blocker);
    // This success arms the report again: three failures before it give one line, and the two
    // after it give one more.
    game().autosave();
    EXPECT_TRUE(fs::is_regular_file(slotFile(autosaveSlot)));
    fs::create_directories(blocker);
    testing::internal::CaptureStderr();
    game().autosave();
    game().autosave();
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()), 1);
}

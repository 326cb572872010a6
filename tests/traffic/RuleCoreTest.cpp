/*
 * Exercises the rule core that the whole process shares: what a reset leaves, what InitStatics and
 * PDDInit fill, which messages their failures give, and how the violation log is capped and
 * drained. Each test starts from PDDCore::resetCore(), in its body or its fixture, and resets
 * again at the end, because whatever it leaves would be met by the next test in the process. Most
 * tests fill the core directly, while the RuleInit ones go through a scene file in a temporary
 * game folder.
 */
#include "formats/RuleSceneWriter.h"
#include "support/GameFolder.h"
#include "support/TempFolder.h"
#include "traffic/RuleCoreFixture.h"
#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

namespace {

using PDDCore::LineType::border;

TEST(RuleCore, IsOneForTheProcessAndStartsEmpty) {
    PDDCore::resetCore();
    PDDCore::Core& core = PDDCore::core();
    EXPECT_EQ(&core, &PDDCore::core());
    EXPECT_TRUE(core.lineTypes.entries.empty());
    EXPECT_TRUE(core.scene.segments.empty());
    EXPECT_TRUE(core.agents.agents.empty());
    EXPECT_EQ(core.player.id, 0);
    EXPECT_EQ(core.player.Get(), nullptr);
    // The order of the checkers is part of what is pinned, since
    // ReadsTheScenesFileAndReadiesTheTurnWatches reaches ForbiddenTurns by index 1. The assertion
    // stops the test before a shorter list is indexed.
    ASSERT_EQ(core.checkers.checkers.size(), 6u);
    EXPECT_NE(dynamic_cast<PDDCore::Checkers::Border*>(core.checkers.checkers[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<PDDCore::Checkers::ForbiddenTurns*>(core.checkers.checkers[1].get()),
              nullptr);
    EXPECT_NE(dynamic_cast<PDDCore::Checkers::Semaphore*>(core.checkers.checkers[5].get()),
              nullptr);

    // Before the player is entered nothing is checked: a border under the origin goes unseen.
    core.scene.segments.push_back({{-5, 0}, {5, 0}, border, "edge"});
    core.Update(1);
    updatePddPlayerCar(1, nullptr);
    // Draining appends to the caller's list, so the id put in beforehand must come back alone:
    // nothing added and nothing cleared.
    std::vector<std::string> ids = {"kept"};
    drainPddViolations(ids);
    EXPECT_EQ(ids, std::vector<std::string>{"kept"});
    PDDCore::resetCore();
}

TEST_F(RuleCoreTest, InitStaticsFillsTheTablesAndEntersThePlayer) {
    EXPECT_FALSE(core.lineTypes.entries.empty());
    EXPECT_FALSE(core.signTypes.entries.empty());
    EXPECT_EQ(core.player.id, 1);
    EXPECT_EQ(core.player.set, &core.agents);
    const PDDCore::Agent& agent = player();
    EXPECT_EQ(agent.extents, (std::array<float, 3>{1.75f, 1.5f, 1.0f}));
    EXPECT_EQ(agent.maxSpeed, 16.666668f);
    EXPECT_EQ(agent.x, 0);
    EXPECT_EQ(agent.speed, 0);

    // Another handle takes the next free id.
    PDDCore::AgentHandle other;
    core.agents.Assingn(other);
    EXPECT_EQ(other.id, 2);
    EXPECT_EQ(failureOf([&] { core.agents.Assingn(other); }),
              "AgentSet::Assingn() failed: already assigned.");
}

TEST_F(RuleCoreTest, ASecondPDDInitFailsInAssingnAndSaysSo) {
    // Emptied by hand, so rows found after the failed call can only have come from that call. The
    // fixture has already entered the player, which is why the second run gets as far as Assingn
    // and fails there.
    core.lineTypes.entries.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf(PDDInit), "PDDInit failed");
    // The detail goes to the diagnostic output in two lines, the inner one from InitStatics and
    // the outer one from PDDInit. The failure itself carries only the short text.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Core::InitStatics() failed: AgentSet::Assingn() failed: already assigned.\n"
              "PDDInit failed: PDDCore::InitStatics() failed\n");
    EXPECT_FALSE(core.lineTypes.entries.empty());  // rebuilt before the failure
    // The refused assignment must neither add a second agent nor change the player's handle.
    EXPECT_EQ(core.agents.agents.size(), 1u);
    EXPECT_EQ(core.player.id, 1);
}

// PDDInit in a game folder of the test's own.
class RuleInit : public testing::Test {
protected:
    // PDDInit enters the player, so a core in which he is already entered would fail in Assingn
    // before any scene is read.
    RuleInit() { PDDCore::resetCore(); }
    ~RuleInit() override { PDDCore::resetCore(); }

    // PDDInit's failure message, and its diagnostic lines in `said`.
    std::string init() {
        // A named local, so that it lives until the function returns, past the reading done by
        // PDDInit.
        const GameFolder game(folder / "");
        testing::internal::CaptureStderr();
        const std::string failure = failureOf(PDDInit);
        said = testing::internal::GetCapturedStderr();
        return failure;
    }

    TempFolder folder;
    std::string said;
};

TEST_F(RuleInit, ReadsTheScenesFileAndReadiesTheTurnWatches) {
    Formats::RuleSceneDesc scene;
    scene.blocks = {{"approach", PDDCore::LineType::solid, {{0, 0}, {0, 10}, {5, 10}}},
                    {"exit", border, {{20, 0}, {20, 10}}}};
    PDDCore::Sign turn{PDDCore::SignType::noLeftTurn, "noLeft", 0, "approach", "exit"};
    PDDCore::Sign other{PDDCore::SignType::stop, "stop", 0, "approach", "exit"};
    // The stop sign goes first, which puts the sign to be watched at index 1. A watch that simply
    // took the first sign would fail the address check below.
    scene.signs = {other, turn};
    const std::string text = Formats::ruleSceneText(scene);
    TempFolder::writeFile(folder / "PC/scene.pddscene", {text.begin(), text.end()});

    EXPECT_EQ(init(), "");
    EXPECT_EQ(said, "PDDCore::Core::InitStatics() complete\n");
    const PDDCore::Core& core = PDDCore::core();
    // The three points of the approach give two segments and the two of the exit give one.
    EXPECT_EQ(core.scene.segments.size(), 3u);
    const auto& turns =
        dynamic_cast<PDDCore::Checkers::ForbiddenTurns&>(*core.checkers.checkers[1]).watches;
    ASSERT_EQ(turns.size(), 1u);
    // The watch holds a pointer into the vector of signs, so it is valid only as long as that
    // vector is not reallocated.
    EXPECT_EQ(turns[0].sign, &core.scene.signs[1]);
    EXPECT_FALSE(turns[0].armed);
}

TEST_F(RuleInit, AMissingSceneFileIsNamedThenFails) {
    EXPECT_EQ(init(), "PDDInit failed");
    // The file that cannot be opened is reported, but loading still goes on to the parser, which
    // finds no first tag. The empty <> is the text that was left to read.
    EXPECT_EQ(said, "PDDCore::Core::InitStatics() complete\n"
                    "PDDCore::Scene::LoadFile: cannot open \"PC\\scene.pddscene\"\n"
                    "PDDInit failed: PDDCore::Scene::Load failed: Parsing failed: Missed <FormatID:> "
                    "before <>\n");
}

TEST(RuleLog, KeepsTheNewest20NewestFirstAndDrainsThem) {
    PDDCore::resetCore();
    PDDCore::Core& core = PDDCore::core();
    // Ids "0" to "20" are 21 entries, one over the limit, so the oldest, "0", falls out.
    for (int32_t i = 0; i <= 20; ++i) core.AddViolation({.ruleId = std::to_string(i)});
    ASSERT_EQ(core.violations.size(), 20u);
    EXPECT_EQ(core.violations.front().ruleId, "20");
    EXPECT_EQ(core.violations.front().time, "<time>");
    EXPECT_EQ(core.violations.back().ruleId, "1");

    // The blank entry still takes one of the 20 places and pushes "1" out, so 19 ids, "20" down to
    // "2", are left to drain.
    core.AddViolation({.ruleId = ""});  // no rule id: never drained
    std::vector<std::string> ids = {"earlier"};
    drainPddViolations(ids);
    std::vector<std::string> expected = {"earlier"};
    for (int32_t i = 20; i >= 2; --i) expected.push_back(std::to_string(i));
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(core.violations.empty());
    // The first drain emptied the log, the blank entry included, so a second one adds nothing.
    drainPddViolations(ids);
    EXPECT_EQ(ids, expected);
    PDDCore::resetCore();
}

}  // namespace

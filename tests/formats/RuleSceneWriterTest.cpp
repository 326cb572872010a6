/*
 * Checks the text writer for rule scenes by reading its output back with the scene loader, by
 * comparing exact text, and by feeding it scenes it must refuse. The random scenes come from a
 * seeded generator, so a seed shown in a failure builds the same scene again. The generator keeps
 * to what the writer accepts: names without blanks and at least two points to a block. The refusal
 * cases break those rules one at a time.
 */
#include "core/base/Errors.h"
#include "formats/RuleSceneWriter.h"

#include <gtest/gtest.h>

#include <locale>
#include <random>
#include <sstream>

namespace {

using Formats::RuleBlockDesc;
using Formats::RuleSceneDesc;
using Formats::ruleSceneText;

PDDCore::Scene loaded(const std::string& text) {
    std::istringstream in(text);
    PDDCore::Scene scene;
    scene.Load(in);
    return scene;
}

// Words of printable characters, quotes among them, none blank.
std::string randomWord(std::mt19937& random, size_t minLength) {
    // The set holds a quote but no blank, so a generated word may have quotes inside it and still
    // has to come back whole.
    const std::string letters = "abcXYZ019_.:\"-#";
    // The length is minLength plus 0 to 7. Block names ask for at least 1, since an empty one is
    // refused; the strings of a sign ask for 0 and may come out empty.
    std::string word(minLength + random() % 8, ' ');
    for (char& c : word) c = letters[random() % letters.size()];
    return word;
}

float randomCoordinate(std::mt19937& random) {
    std::uniform_real_distribution<float> spread(-2000, 2000);
    const float value = spread(random);
    // Now and then a tiny or a huge one, where a short notation would lose digits.
    switch (random() % 8) {
        // The result stays within about 2e-4 here and 2e23 in the next case.
        case 0: return value * 1e-7f;
        case 1: return value * 1e20f;
        default: return value;
    }
}

RuleSceneDesc randomScene(uint32_t seed) {
    std::mt19937 random(seed);
    RuleSceneDesc scene;
    for (size_t b = random() % 12; b > 0; --b) {
        // The cast lets half of the generator's range come out negative, so types below zero are
        // covered too.
        RuleBlockDesc block{randomWord(random, 1), int32_t(random()), {}};
        // Gives 2 to 6 points, never one, which the writer refuses.
        for (size_t p = 2 + random() % 5; p > 0; --p)
            block.points.push_back({randomCoordinate(random), randomCoordinate(random)});
        scene.blocks.push_back(block);
    }
    for (size_t s = random() % 4; s > 0; --s)
        scene.signs.push_back({int32_t(random()), randomWord(random, 0), -int32_t(random() % 100),
                               randomWord(random, 0), randomWord(random, 0)});
    return scene;
}

// A locale that writes 1234.5 as "1.234,5".
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits: 1234567 would be written as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(RuleSceneWriter, WritesEachItemAfterItsLabelOnALineOfItsOwn) {
    RuleSceneDesc scene;
    scene.blocks = {{"edge7", 3, {{10, 5}, {30.25f, -5}}}};
    scene.signs = {{31801, "noLeft", 0, "in", "out"}};
    // A point has two coordinates but its line has three numbers: {30.25, -5} becomes "30.25 0
    // -5", with a 0 in the middle.
    EXPECT_EQ(
        ruleSceneText(scene),
        "FormatID: 1\nBlockCount: 1\n"
        "Line: edge7\nType: 3\nPoints: 2\n10 0 5\n30.25 0 -5\n"
        "SignCount: 1\n"
        "Name: \"noLeft\"\nType: 31801\nParam: 0\nControllerA: \"in\"\nControllerB: \"out\"\n");
}

TEST(RuleSceneWriter, SeededRandomScenesComeBackEqual) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const RuleSceneDesc scene = randomScene(seed);
        const PDDCore::Scene back = loaded(ruleSceneText(scene));

        size_t segment = 0;
        std::map<std::string, std::vector<int32_t>> chains;
        for (const RuleBlockDesc& block : scene.blocks) {
            // Random names can repeat. The later block then replaces the chain of the earlier one,
            // while the segments of both stay in the list.
            chains[block.name].clear();
            // A block of n points yields n - 1 segments. The segment index runs on across blocks,
            // as the loaded scene holds them in one list.
            for (size_t p = 0; p + 1 < block.points.size(); ++p, ++segment) {
                ASSERT_LT(segment, back.segments.size());
                const PDDCore::LineSegment& s = back.segments[segment];
                // Compared exactly, not within a tolerance: the text must carry enough digits to
                // restore the same float.
                EXPECT_EQ(s.a.x, block.points[p].x);
                EXPECT_EQ(s.a.y, block.points[p].y);
                EXPECT_EQ(s.b.x, block.points[p + 1].x);
                EXPECT_EQ(s.b.y, block.points[p + 1].y);
                EXPECT_EQ(s.type, block.type);
                EXPECT_EQ(s.lineName, block.name);
                chains[block.name].push_back(int32_t(segment));
            }
        }
        EXPECT_EQ(back.segments.size(), segment);
        EXPECT_EQ(back.chains, chains);
        EXPECT_EQ(back.signs, scene.signs);
    }
}

TEST(RuleSceneWriter, WritesNumbersInTheClassicLocaleWhateverTheProcessHas) {
    // The new locale owns the facet and deletes it, so it needs no delete here.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    RuleSceneDesc scene;
    scene.blocks = {{"a", 1234567, {{1234.5f, 0}, {1, 2}}}};
    const std::string text = ruleSceneText(scene);
    // Put back before the checks, so that their messages and later tests are not formatted with
    // the comma.
    std::locale::global(previous);
    EXPECT_NE(text.find("Type: 1234567\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1234.5 0 0\n"), std::string::npos) << text;
}

TEST(RuleSceneWriter, RefusesWhatCouldNotBeReadBack) {
    struct Case {
        const char* what;
        RuleSceneDesc scene;
    } cases[] = {
        {"an empty name", {{{"", 1, {{0, 0}, {1, 1}}}}, {}}},
        {"a blank in a name", {{{"stop line", 2, {{0, 0}, {1, 1}}}}, {}}},
        {"a tab in a name", {{{"stop\tline", 2, {{0, 0}, {1, 1}}}}, {}}},
        {"one point", {{{"a", 1, {{0, 0}}}}, {}}},
        {"a blank in a sign's name", {{}, {{31801, "no left", 0, "a", "b"}}}},
        {"a line end in a controller", {{}, {{31801, "s", 0, "a\n", "b"}}}},
        {"a carriage return in a controller", {{}, {{31801, "s", 0, "a", "b\r"}}}},
    };
    for (const Case& c : cases)
        EXPECT_THROW(ruleSceneText(c.scene), Base::Errors::Simple) << c.what;
}

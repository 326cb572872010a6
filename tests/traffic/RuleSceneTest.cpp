/*
 * Feeds scene texts to PDDCore::Scene::Load and compares the segments, chains, signs and failure
 * message that result, including what stays in the scene when a load fails halfway. A table of
 * cases drives the first test; the other two check that a load starts from an empty scene and that
 * numbers are read alike under another locale. The texts are put together from shared pieces,
 * block, twoPoints and sign, whose expected results are unitSegment and readSign, so a piece and
 * its result must be changed together.
 */
#include "core/base/Errors.h"
#include "traffic/RuleScene.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

namespace {

// A flat copy of a scene's segment that can be compared and printed. Coordinates are compared
// exactly, which works because the case table expects only small whole numbers, and a float holds
// those without rounding.
struct Segment {
    float ax, az, bx, bz;
    int32_t type;
    std::string name;

    bool operator==(const Segment&) const = default;
};

// GoogleTest finds this through the namespace of Segment and uses it to show a mismatch in
// readable form.
std::ostream& operator<<(std::ostream& out, const Segment& s) {
    return out << s.name << " " << s.type << " (" << s.ax << ", " << s.az << ")-(" << s.bx << ", "
               << s.bz << ")";
}

// The scene keeps ground points in two dimensions, so the y of a stored point is the z of the
// text: "10 0 5" is stored as x 10, y 5 and becomes ax 10, az 5 here.
std::vector<Segment> segmentsOf(const PDDCore::Scene& scene) {
    std::vector<Segment> found;
    for (const PDDCore::LineSegment& s : scene.segments)
        found.push_back({s.a.x, s.a.y, s.b.x, s.b.y, s.type, s.lineName});
    return found;
}

using Chains = std::map<std::string, std::vector<int32_t>>;

// What a text leaves in the scene, and the message it fails with ("" when it loads).
struct LoadCase {
    const char* what;
    std::string text;
    std::string error;
    // For a text that fails, these fields and those below hold what was read before the failure,
    // not an empty scene.
    std::vector<Segment> segments;
    // The numbers are indexes into segments, in the order of the text.
    Chains chains;
    std::vector<PDDCore::Sign> signs;
};

const std::string prefix = "PDDCore::Scene::Load failed: ";

// The points must bring their own count, as in "2\n0 0 0\n1 0 1\n", and end with a line break,
// since the next block or the sign count follows directly.
std::string block(const std::string& name, const std::string& points) {
    return "Line: " + name + "\nType: 3\nPoints: " + points;
}

const std::string twoPoints = "2\n0 0 0\n1 0 1\n";
// What twoPoints gives under the fixed type 3 of block. The name is left blank for named to fill
// in on a copy.
const Segment unitSegment{0, 0, 1, 1, 3, ""};

Segment named(Segment s, std::string name) {
    s.name = std::move(name);
    return s;
}

// One sign without the count that must stand before it. Its values have to match readSign field by
// field.
const std::string sign =
    "Name: \"s\"\nType: 31801\nParam: 7\nControllerA: \"a\"\nControllerB: \"\"\n";
const PDDCore::Sign readSign{31801, "s", 7, "a", ""};

// A block of n points makes n - 1 segments, so 2, 3 and 2 points make 1 + 2 + 1 = 4, numbered on
// across blocks. Blocks and signs read in full stay after a later failure, but a block that fails
// adds nothing, even if its first point was good. When a name is repeated, both segments stay and
// the chain lists only the later, index 1. A sign count of 2147483647 fails only when the text
// runs out, after the one sign present has been stored. With Windows line ends, no carriage return
// may end up in a name.
std::vector<LoadCase> loadCases() {
    return {
        {"one border block",
         "FormatID: 1\nBlockCount: 1\nLine: edge7\nType: 3\nPoints: 2\n10 0 5\n30 0 5\nSignCount: "
         "0\n",
         "",
         {{10, 5, 30, 5, 3, "edge7"}},
         {{"edge7", {0}}},
         {}},
        {"format 0",
         "FormatID: 0\nBlockCount: 0\nSignCount: 0\n",
         prefix + "format no longer support.",
         {},
         {},
         {}},
        {"format 2 reads nothing more", "FormatID: 2\nanything at all", "", {}, {}, {}},
        {"an empty stream",
         "",
         prefix + "Parsing failed: Missed <FormatID:> before <>",
         {},
         {},
         {}},
        {"one point in block 0",
         "FormatID: 1\nBlockCount: 1\n" + block("a", "1\n0 0 0\n"),
         prefix + "point count is less than 2: block #0",
         {},
         {},
         {}},
        {"one point in block 2 keeps blocks 0 and 1",
         "FormatID: 1\nBlockCount: 3\n" + block("a", twoPoints) + block("b", twoPoints) +
             block("c", "1\n0 0 0\n"),
         prefix + "point count is less than 2: block #2",
         {named(unitSegment, "a"), named(unitSegment, "b")},
         {{"a", {0}}, {"b", {1}}},
         {}},
        {"2, 3 and 2 points make chains [0], [1, 2], [3]",
         "FormatID: 1\nBlockCount: 3\n" + block("a", twoPoints) +
             block("b", "3\n0 0 0\n1 0 1\n2 0 0\n") + block("c", twoPoints) + "SignCount: 0\n",
         "",
         {named(unitSegment, "a"),
          {0, 0, 1, 1, 3, "b"},
          {1, 1, 2, 0, 3, "b"},
          named(unitSegment, "c")},
         {{"a", {0}}, {"b", {1, 2}}, {"c", {3}}},
         {}},
        {"text after the type is skipped",
         "FormatID: 1\nBlockCount: 1\nLine: a\nType: 3 Points: 9 whatever\nPoints: " + twoPoints +
             "SignCount: 0\n",
         "",
         {named(unitSegment, "a")},
         {{"a", {0}}},
         {}},
        {"heights are ignored",
         "FormatID: 1\nBlockCount: 1\n" + block("a", "2\n0 -7.5 0\n1 1e30 1\n") + "SignCount: 0\n",
         "",
         {named(unitSegment, "a")},
         {{"a", {0}}},
         {}},
        {"a repeated name takes the later chain",
         "FormatID: 1\nBlockCount: 2\n" + block("a", twoPoints) + block("a", twoPoints) +
             "SignCount: 1\n" + sign,
         "",
         {named(unitSegment, "a"), named(unitSegment, "a")},
         {{"a", {1}}},
         {readSign}},
        {"a negative block count gives no blocks",
         "FormatID: 1\nBlockCount: -3\nSignCount: 1\n" + sign,
         "",
         {},
         {},
         {readSign}},
        {"a negative sign count keeps the blocks",
         "FormatID: 1\nBlockCount: 1\n" + block("a", twoPoints) + "SignCount: -1\n" + sign,
         prefix + "sign count is negative: -1",
         {named(unitSegment, "a")},
         {{"a", {0}}},
         {}},
        {"a sign count beyond the signs keeps those read",
         "FormatID: 1\nBlockCount: 0\nSignCount: 2147483647\n" + sign,
         prefix + "Parsing failed: Missed <Name:> before <>",
         {},
         {},
         {readSign}},
        {"a type that is no number",
         "FormatID: 1\nBlockCount: 1\nLine: a\nType: x\nPoints: " + twoPoints,
         prefix + "Parsing failed: a whole number must follow Type:",
         {},
         {},
         {}},
        {"a point that is no number",
         "FormatID: 1\nBlockCount: 1\n" + block("a", "2\n0 0 0\n1 zero 1\n"),
         prefix + "Parsing failed: three numbers must make point 1 of block #0",
         {},
         {},
         {}},
        {"a sign's text without quotes",
         "FormatID: 1\nBlockCount: 0\nSignCount: 1\nName: s\n",
         prefix + "Parsing failed: required string in \"s\"",
         {},
         {},
         {}},
        {"Windows line ends",
         "FormatID: 1\r\nBlockCount: 1\r\nLine: a\r\nType: 3\r\nPoints: 2\r\n0 0 0\r\n1 0 1\r\n"
         "SignCount: 1\r\nName: \"s\"\r\nType: 31801\r\nParam: 7\r\nControllerA: \"a\"\r\n"
         "ControllerB: \"\"\r\n",
         "",
         {named(unitSegment, "a")},
         {{"a", {0}}},
         {readSign}},
    };
}

// A locale that writes 1234.5 as "1.234,5".
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // One character of value 3, not the digit "3": it asks for groups of three digits.
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(RuleScene, LoadsWhatEachTextHoldsAndFailsAsItMust) {
    for (const LoadCase& c : loadCases()) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, so that nothing read by one can satisfy the next.
        PDDCore::Scene scene;
        std::istringstream text(c.text);
        std::string error;
        // Only this error type counts as the expected failure; another exception would fail the
        // test. The comparisons below run on both paths, which is how partly loaded scenes are
        // checked.
        try {
            scene.Load(text);
        } catch (const Base::Errors::Simple& failure) {
            error = failure.message();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(segmentsOf(scene), c.segments);
        EXPECT_EQ(scene.chains, c.chains);
        EXPECT_EQ(scene.signs, c.signs);
    }
}

TEST(RuleScene, LoadEmptiesWhatAnEarlierLoadRead) {
    PDDCore::Scene scene;
    std::istringstream first("FormatID: 1\nBlockCount: 1\n" + block("a", twoPoints) +
                             "SignCount: 1\n" + sign);
    scene.Load(first);
    // Shows that there was something to empty; without it the checks at the end could pass on a
    // first load that read nothing.
    ASSERT_EQ(scene.segments.size(), 1u);
    // Format 2 loads without reading further, so anything still in the scene would be left over
    // from the first text.
    std::istringstream second("FormatID: 2\n");
    scene.Load(second);
    EXPECT_TRUE(scene.segments.empty());
    EXPECT_TRUE(scene.signs.empty());
    EXPECT_TRUE(scene.chains.empty());
}

TEST(RuleScene, ReadsNumbersInTheClassicLocaleWhateverTheStreamHas) {
    std::istringstream text(
        "FormatID: 1\nBlockCount: 1\nLine: a\nType: 1\nPoints: 2\n"
        "1234.5 0 -0.25\n2 0 3\nSignCount: 0\n");
    // The locale takes ownership of the facet and deletes it with the last locale that uses it, so
    // the bare new needs no delete.
    const std::locale commas(std::locale::classic(), new CommaDecimal);
    // Numbers read straight from this stream would take the point in "1234.5" for a thousands
    // separator.
    text.imbue(commas);
    PDDCore::Scene scene;
    scene.Load(text);
    ASSERT_EQ(scene.segments.size(), 1u);
    // Both this value and -0.25 are exact in binary, so plain equality is enough.
    EXPECT_EQ(scene.segments[0].a.x, 1234.5f);
    EXPECT_EQ(scene.segments[0].a.y, -0.25f);
    // The caller's stream must keep its own locale after the load.
    EXPECT_EQ(text.getloc(), commas);
}

/*
 * Checks the text form in which a structure's axis positions are saved: a count line, then one
 * line per axis with its id and its x and y in brackets. SynchronizeTo writes it, SynchronizeFrom
 * reads it, and writeTrafficNodeFile puts the same text on disk. The tests fill a Structure
 * through placeAxes, whose axes come out numbered from 1 in the order given. Reading only moves
 * axes that are already there, so a structure has to be filled before it is read into.
 */
#include "support/TempFolder.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/TrafficNodeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <locale>
#include <sstream>
#include <string>

namespace {

using Traffic::Structure;

std::string written(const Structure& structure) {
    std::ostringstream out;
    structure.SynchronizeTo(out);
    return out.str();
}

Vector2 positionOf(const Structure& structure, int32_t id) {
    return {structure.axes.at(id).x, structure.axes.at(id).y};
}

// A decimal comma and a thousands separator: a locale a stream might carry.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Digits are grouped by three, so under this locale 1152.69 would come out as 1.152,69, and
    // its comma would look like the one between x and y.
    std::string do_grouping() const override { return "\3"; }
};

TEST(TrafficNodeFile, PositionsAreWrittenToSixDigitsAndReadBack) {
    Structure structure;
    placeAxes(structure, {{1, 2}, {1152.687f, -351.022f}, {0.000012345f, 123456789.0f}});
    std::ostringstream out;
    // The locale owns the facet made with new and deletes it with the last locale that uses it.
    out.imbue(std::locale(std::locale::classic(), new CommaNumbers));  // the file keeps C's
    structure.SynchronizeTo(out);
    // Six significant digits, not six decimals: 1152.687 becomes 1152.69, while -351.022 fits and
    // keeps all its digits.
    EXPECT_EQ(out.str(), "count=3\n1 (1,2)\n2 (1152.69,-351.022)\n3 (1.2345e-05,1.23457e+08)\n");

    Structure read;
    placeAxes(read, {{0, 0}, {0, 0}, {0, 0}});
    std::istringstream in(out.str());
    in.imbue(std::locale(std::locale::classic(), new CommaNumbers));
    read.SynchronizeFrom(in);
    // The rounded value comes back, not the 1152.687 that was placed; writing what was read loses
    // nothing more and gives the same text.
    EXPECT_EQ(positionOf(read, 2).x, 1152.69f);
    EXPECT_EQ(positionOf(read, 2).y, -351.022f);
    EXPECT_EQ(positionOf(read, 3).y, 1.23457e+08f);
    EXPECT_EQ(written(read), out.str());
}

// Lines are applied as they are read: when the second of two is missing, the first axis has
// already moved and stays moved although the reading fails. The count decides how many lines are
// read, and a repeated id keeps its last position.
TEST(TrafficNodeFile, ReadingMovesTheListedAxesAndNamesWhatFails) {
    struct Case {
        const char* text;
        std::string failure;
        Vector2 first, second;  // axes 1 and 2 afterwards
    };
    const Vector2 built1{1, 1}, built2{2, 2};
    const std::vector<Case> cases = {
        {"count=0\n", "", built1, built2},
        {"count=2\n2 (5,6)\n1 (3,4)\n", "", {3, 4}, {5, 6}},
        {"count=2\r\n1 (3,4)\r\n2 ( 5 , 6 )\r\n", "", {3, 4}, {5, 6}},
        {"  count = 2 \n1 (3,4)\n1 (7,8)\nthe rest is not read", "", {7, 8}, built2},
        {"count=2\n1 (3,4)\n",
         "Structure::SynchronizeFrom() failed: Parsing failed: Missed <axis id> before <>",
         {3, 4}, built2},
        {"count=1\n9 (3,4)\n", "Structure::SynchronizeFrom() failed: has no axis with idx == 9",
         built1, built2},
        {"count=x\n", "Structure::SynchronizeFrom() failed: Parsing failed: Missed <count> before <x>",
         built1, built2},
        {"cnt=1\n", "Structure::SynchronizeFrom() failed: Parsing failed: Missed <count> before <cnt=1>",
         built1, built2},
        {"count=1\n1 (3;4)\n", "Structure::SynchronizeFrom() failed: Parsing failed: Missed <,> before <;>",
         built1, built2},
        {"", "Structure::SynchronizeFrom() failed: Parsing failed: Missed <count> before <>", built1,
         built2},
    };
    for (const Case& c : cases) {
        Structure structure;
        placeAxes(structure, {built1, built2});
        std::istringstream in(c.text);
        EXPECT_EQ(failureOf([&] { structure.SynchronizeFrom(in); }), c.failure) << c.text;
        EXPECT_EQ(positionOf(structure, 1).x, c.first.x) << c.text;
        EXPECT_EQ(positionOf(structure, 1).y, c.first.y) << c.text;
        EXPECT_EQ(positionOf(structure, 2).x, c.second.x) << c.text;
        EXPECT_EQ(positionOf(structure, 2).y, c.second.y) << c.text;
    }
}

TEST(TrafficNodeFile, TheFileIsWrittenWholeOrNotAtAll) {
    TempFolder folder;
    Structure structure;
    placeAxes(structure, {{1, 2}, {3, 4}});
    const std::string path = folder / "trafficNodes.cfg";
    ASSERT_TRUE(Traffic::writeTrafficNodeFile(structure, path));
    const std::vector<uint8_t> bytes = TempFolder::readFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), written(structure));
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""),
                            std::filesystem::directory_iterator()),
              1);

    // A folder that is not there, and a name a folder holds: no file, and one line each.
    for (const std::string& refused : {folder / "missing/trafficNodes.cfg", folder / "taken"}) {
        // The first pass makes the folder; on the second it exists already, which create_directory
        // reports by returning false, not by throwing.
        std::filesystem::create_directory(folder / "taken");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Traffic::writeTrafficNodeFile(structure, refused));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  refused + ": the traffic node positions could not be written\n");
    }
    // A refused write must leave nothing behind, neither inside the folder that holds the name nor
    // beside it.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "taken"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""),
                            std::filesystem::directory_iterator()),
              2);  // the node file and the folder in the way
}

}  // namespace

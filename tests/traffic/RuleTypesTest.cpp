/*
 * Pins the contents of the line and sign type tables before Init, after it and after a second
 * Init. Whole lists of rows are compared, in the order in which a table is walked, so the expected
 * rows must stay sorted by ascending id.
 */
#include "traffic/RuleTypes.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Row = std::tuple<int32_t, std::string, std::string>;

// Also checks, for each row, that the id inside the entry equals the key it is stored under.
std::vector<Row> rowsOf(const Base::DB::Table& table) {
    std::vector<Row> rows;
    for (const auto& [id, entry] : table.entries) {
        EXPECT_EQ(entry.id, id);
        rows.emplace_back(entry.id, entry.name, entry.description);
    }
    return rows;
}

// The default entry is kept apart from the entries, so rowsOf never shows it and it needs its own
// comparison.
Row defaultOf(const Base::DB::Table& table) {
    return {table.defaultEntry.id, table.defaultEntry.name, table.defaultEntry.description};
}

const std::vector<Row> lineRows = {
    {1, "solidLine", "solidLine"}, {2, "stopLine", "stopLine"},
    {3, "border", "border"},       {10, "special", "maxSpeedNoMore"},
    {11, "special", "maxSpeed20"}, {12, "special", "maxSpeed40"},
    {101, "1.1", "single solid"},  {105, "1.5", "single-dash-short"},
    {112, "1.12", "stop-line"},
};

const std::vector<Row> signRows = {
    {20500, "2.5", "stop"},
    {30100, "3.1", "block"},
    {31801, "3.18.1", "turn left forbidden"},
    {31802, "3.18.2", "turn right forbidden"},
    {31900, "3.19", "turn around forbidden"},
};

}  // namespace

TEST(RuleTypes, AreEmptyUntilFilled) {
    PDDCore::LineTypes lines;
    EXPECT_TRUE(lines.entries.empty());
    EXPECT_EQ(defaultOf(lines), Row(0, "", ""));
}

TEST(RuleTypes, LineTableHoldsNineRowsBesidesItsDefault) {
    PDDCore::LineTypes lines;
    ASSERT_TRUE(lines.Init());
    EXPECT_EQ(rowsOf(lines), lineRows);
    EXPECT_EQ(defaultOf(lines), Row(0, "unnamed", "unknown line type"));
}

TEST(RuleTypes, SignTableHoldsFiveRowsBesidesItsDefault) {
    PDDCore::SignTypes signs;
    ASSERT_TRUE(signs.Init());
    EXPECT_EQ(rowsOf(signs), signRows);
    EXPECT_EQ(defaultOf(signs), Row(0, "unnamed", "unknown sign code"));
}

TEST(RuleTypes, ASecondInitRebuildsTheSameRows) {
    PDDCore::LineTypes lines;
    PDDCore::SignTypes signs;
    ASSERT_TRUE(lines.Init());
    ASSERT_TRUE(signs.Init());
    // One row lost, one added and the default changed. An Init that only wrote its own rows over
    // the old ones would bring back row 2 but leave the stray row 7, so the entries must be
    // cleared first.
    lines.entries.erase(2);
    lines.entries.insert_or_assign(7, Base::DB::Entry(7, "stray", "stray"));
    lines.defaultEntry.name = "changed";
    EXPECT_TRUE(lines.Init());
    EXPECT_TRUE(signs.Init());
    EXPECT_EQ(rowsOf(lines), lineRows);
    EXPECT_EQ(rowsOf(signs), signRows);
    EXPECT_EQ(lines.defaultEntry.name, "unnamed");
}

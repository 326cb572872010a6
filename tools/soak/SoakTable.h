#pragma once

#include "app/LiveCounts.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The soak's record: a row of counts each simulated minute with the frame times of that minute,
// and the counts at the same point of every cycle of the scripted player, against which the
// goals are checked.
class SoakTable {
public:
    explicit SoakTable(std::FILE* out) : out_(out) {}

    void addFrameTime(double milliseconds) { frameTimes_.push_back(milliseconds); }
    // Prints the minute's row (the header before the first) and starts the next minute.
    void printRow(int32_t minute, const LiveCounts& counts);
    // Prints the lines of the error stream, each marked as an error or as expected: the reports
    // the game gives at every start and the rule breaches the scripted driver commits on
    // purpose. Answers the number of errors.
    int64_t printErrorStream(const std::vector<std::string>& lines);
    // The counts at the end of a cycle, its point of measure.
    void addCycleEnd(const LiveCounts& counts) { cycleEnds_.push_back(counts); }

    // After the first full cycle, as a warm-up: resident memory grows less than 2 % from the
    // next cycle's point of measure to the last, every other count but the sound sources (a
    // bounded pool) is back where that point left it, and no error line came. Prints each goal
    // missed and answers whether all were met. Fewer than three cycles meet nothing.
    bool checkGoals(int64_t errorLines) const;

private:
    std::FILE* out_;
    std::vector<double> frameTimes_;
    std::vector<LiveCounts> cycleEnds_;
};

#include "tools/soak/SoakTable.h"

#include <algorithm>
#include <cstdlib>

namespace {

double percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())))];
}

// The reports the game writes at every start, and the rule breaches of the scripted driver.
bool isExpected(const std::string& line) {
    static const char* const prefixes[] = {"callibration data: ",
                                           "counted calliration scaling: ",
                                           "displace (2 ver's): ",
                                           "GridSpawner: ",
                                           "origin: ",
                                           "total nodes: ",
                                           "PDDCore::Core::InitStatics() complete",
                                           "rule: "};
    return std::ranges::any_of(prefixes,
                               [&](const char* prefix) { return line.starts_with(prefix); });
}

}  // namespace

void SoakTable::printRow(int32_t minute, const LiveCounts& counts) {
    const auto columns = counts.columns();
    if (minute == 1) {
        std::fprintf(out_, "%4s", "min");
        for (const auto& column : columns) std::fprintf(out_, " %9s", column.first.c_str());
        std::fprintf(out_, " %7s %7s %7s\n", "p50ms", "p90ms", "p99ms");
    }
    std::fprintf(out_, "%4d", minute);
    for (const auto& column : columns) std::fprintf(out_, " %9lld", (long long)column.second);
    std::sort(frameTimes_.begin(), frameTimes_.end());
    std::fprintf(out_, " %7.2f %7.2f %7.2f\n", percentile(frameTimes_, 0.5),
                 percentile(frameTimes_, 0.9), percentile(frameTimes_, 0.99));
    std::fflush(out_);
    frameTimes_.clear();
}

int64_t SoakTable::printErrorStream(const std::vector<std::string>& lines) {
    int64_t errors = 0;
    for (const std::string& line : lines) {
        const bool expected = isExpected(line);
        errors += expected ? 0 : 1;
        std::fprintf(out_, "%s: %s\n", expected ? "expected line" : "error line", line.c_str());
    }
    std::fflush(out_);
    return errors;
}

bool SoakTable::checkGoals(int64_t errorLines) const {
    bool met = true;
    auto miss = [&](const std::string& what) {
        std::fprintf(out_, "goal missed: %s\n", what.c_str());
        met = false;
    };
    if (errorLines > 0) miss(std::to_string(errorLines) + " error lines");
    if (cycleEnds_.size() < 3) {
        miss("the run is shorter than three cycles");
    } else {
        const LiveCounts& first = cycleEnds_[1];
        const LiveCounts& last = cycleEnds_.back();
        const double growth = double(last.residentBytes - first.residentBytes) /
                              double(std::max<int64_t>(first.residentBytes, 1));
        std::fprintf(out_, "resident memory in cycle 2 %lld KiB, in the last %lld KiB (%+.2f %%)\n",
                     (long long)(first.residentBytes / 1024),
                     (long long)(last.residentBytes / 1024), growth * 100);
        if (growth >= 0.02) miss("resident memory grew 2 % or more");
        const auto expected = first.columns();
        for (size_t cycle = 2; cycle < cycleEnds_.size(); ++cycle) {
            const auto columns = cycleEnds_[cycle].columns();
            // The first column is resident memory, checked above. The sound system keeps up to
            // its limit of sources for reuse: how many follows which sounds played last. A music
            // stream changing tracks may hold one file more or less for a moment. A picture the
            // game first shows in a later cycle stays loaded from then on, one texture more in
            // every cycle after it: a leak grows further.
            for (size_t i = 1; i < columns.size(); ++i) {
                const std::string& name = columns[i].first;
                const int64_t slack = name == "files" || name == "textures" ? 1 : 0;
                if (name != "sources" && std::abs(columns[i].second - expected[i].second) > slack)
                    miss("cycle " + std::to_string(cycle + 1) + " has " +
                         std::to_string(columns[i].second) + " " + columns[i].first +
                         ", cycle 2 had " + std::to_string(expected[i].second));
            }
        }
    }
    std::fprintf(out_, met ? "soak: every goal met\n" : "soak: goals missed\n");
    return met;
}

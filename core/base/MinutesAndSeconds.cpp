#include "core/base/MinutesAndSeconds.h"

#include <algorithm>
#include <cmath>

namespace Base {

namespace {

// Far beyond any time shown; its minutes still fit an int32_t.
constexpr double longestClockSeconds = 1e9;

}  // namespace

std::string minutesAndSeconds(int64_t seconds, std::string_view separator) {
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + std::string(separator) + (rest < 10 ? "0" : "") +
           std::to_string(rest);
}

int64_t clockSeconds(float seconds) {
    if (!(seconds > 0)) return 0;
    const double read = std::min(double(seconds), longestClockSeconds);
    return int64_t(std::round(read * 1000)) / 1000;
}

}  // namespace Base

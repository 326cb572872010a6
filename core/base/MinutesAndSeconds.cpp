#include "core/base/MinutesAndSeconds.h"

#include <algorithm>

namespace Base {

std::string minutesAndSeconds(int64_t seconds, std::string_view separator) {
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + std::string(separator) + (rest < 10 ? "0" : "") +
           std::to_string(rest);
}

}  // namespace Base

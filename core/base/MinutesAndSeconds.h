#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Base {

// A time as every screen shows it: the whole minutes, the separator and always two digits of
// seconds ("13:03", "0:09"); a negative time shows as none.
std::string minutesAndSeconds(int64_t seconds, std::string_view separator = ":");

}  // namespace Base

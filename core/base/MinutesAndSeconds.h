#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Base {

// A time as every screen shows it: the whole minutes, the separator and always two digits of
// seconds ("13:03", "0:09"); a negative time shows as none.
std::string minutesAndSeconds(int64_t seconds, std::string_view separator = ":");

// The whole seconds a clock shows of a time in seconds: read to the millisecond, then cut. A
// time made from float minutes lies a few millionths off its second (63 s as 62.9999962), which
// must not cost a second. A negative time, or none, reads 0.
int64_t clockSeconds(float seconds);

}  // namespace Base

#pragma once

#include "core/base/DBTable.h"

#include <cstdint>

// The vocabulary of the rule scene: the codes of painted lines and road signs, and the tables
// that give each code its name.
namespace PDDCore {

// Line codes the checkers act on, and the road markings kept for the scene's authors.
namespace LineType {
inline constexpr int32_t solid = 1;
inline constexpr int32_t stop = 2;
inline constexpr int32_t border = 3;
inline constexpr int32_t speedLimitEnd = 10;
inline constexpr int32_t speedLimit20 = 11;
inline constexpr int32_t speedLimit40 = 12;
inline constexpr int32_t singleSolid = 101;
inline constexpr int32_t shortDashes = 105;
inline constexpr int32_t stopMarking = 112;
}  // namespace LineType

// A sign's code is its number with the parts packed into decimal digits: 3.18.1 is 31801.
namespace SignType {
inline constexpr int32_t noEntry = 30100;
inline constexpr int32_t stop = 20500;
inline constexpr int32_t noLeftTurn = 31801;
inline constexpr int32_t noRightTurn = 31802;
inline constexpr int32_t noUTurn = 31900;
}  // namespace SignType

class LineTypes : public Base::DB::Table {
public:
    bool Init() override;
};

class SignTypes : public Base::DB::Table {
public:
    bool Init() override;
};

}  // namespace PDDCore

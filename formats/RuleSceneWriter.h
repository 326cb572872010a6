#pragma once

#include "core/base/Vector2.h"
#include "traffic/RuleScene.h"

#include <cstdint>
#include <string>
#include <vector>

// The writer of the rule scene, the text file of the city's painted lines and signs.
namespace Formats {

// One painted line: a polyline of ground points (x, z) with its name and line code.
struct RuleBlockDesc {
    std::string name;
    int32_t type = 0;
    std::vector<Vector2> points;
};

struct RuleSceneDesc {
    std::vector<RuleBlockDesc> blocks;
    std::vector<PDDCore::Sign> signs;
};

// Format 1, every item after its label on a line of its own, numbers in the "C" locale with 9
// significant digits (a float comes back exact), points at height 0. Throws
// Base::Errors::Simple for what the reader cannot read back: an empty name, white space in a
// name or quoted text, a block of fewer than two points.
std::string ruleSceneText(const RuleSceneDesc& scene);

}  // namespace Formats

#pragma once

#include "core/base/Vector2.h"

#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PDDCore {

// One straight piece of a painted line. Points are ground points: world x, world z.
struct LineSegment {
    Vector2 a, b;
    int32_t type = 0;  // a line code of LineTypes
    std::string lineName;
};

// A road sign; a turn restriction names the chain that marks its approach (A) and the one that
// marks the forbidden exit (B).
struct Sign {
    int32_t type = 0;  // a sign code of SignTypes
    std::string name;
    int32_t param = 0;
    std::string controllerA;
    std::string controllerB;

    bool operator==(const Sign&) const = default;
};

// The city's painted lines and signs that the rule checkers test the player's car against, as
// the text file "scene.pddscene" holds them: each line a polyline with a name and a type, kept
// as segments, its name listing them as a chain.
struct Scene {
    std::vector<LineSegment> segments;
    std::vector<Sign> signs;
    // Every index lies below the segment count.
    std::map<std::string, std::vector<int32_t>> chains;
    // The missing chains a check has named already: each is said once per loaded scene.
    std::set<std::string> missingChainsSaid;

    // Reads "<directory>\scene.pddscene" from disk. A file that cannot be opened is named on the
    // diagnostic stream, then read as empty.
    void LoadFile(const std::string& directory);

    // Empties the scene and reads the file. A format id other than 0 and 1 leaves it empty.
    // Throws Base::Errors::Simple "PDDCore::Scene::Load failed: <why>", keeping what was read.
    void Load(std::istream& stream);
    // The blocks and signs of a format-1 file, after its format id.
    void ReadBody(std::istream& stream);
};

}  // namespace PDDCore

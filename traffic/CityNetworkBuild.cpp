/*
 * Turns short descriptions of lines, grids and split points into numbered axes, and lists of axis
 * ids into connections. The shape builders compute positions and hand them to PlaceAxis, which
 * alone advances the counter, so the axes of one builder have consecutive ids. Counts and named
 * axes are checked before a builder places its first axis. FinishCityNetwork comes last: it fills
 * the structure's lists from the build, then runs the structure's own passes.
 */
#include "traffic/CityNetworkBuild.h"

#include "core/base/Errors.h"
#include "core/base/Scalar.h"

#include <cmath>
#include <string>

namespace Traffic {

namespace {

using Base::Errors::Simple;

void checkCount(int32_t count) {
    // The builders divide by count - 1, which would be zero for a single axis.
    if (count < 2) throw Simple("count below 2");
    if (count > maxAxesPerBuilder) throw Simple("count above " + std::to_string(maxAxesPerBuilder));
}

// Runs a builder's body, its failures named after the builder.
template <class Body>
void asBuilder(const char* name, Body body) {
    try {
        body();
    } catch (const Base::Errors::Unknown& failure) {
        throw Simple(std::string(name) + " failed: " + failure.message());
    }
}

Vector2 lerp(const Vector2& a, const Vector2& b, float t) {
    return a + (b - a) * t;
}

}  // namespace

void PlaceAxis(CityNetworkBuild& build, const Vector2& position) {
    // The counter is raised before use, so a build starting at 0 gives its first axis id 1.
    Axis& axis = build.structure.axes[++build.counter];
    axis.x = position.x;
    axis.y = position.y;
}

void MultiAxis(CityNetworkBuild& build, const Vector2& a, const Vector2& b, int32_t n) {
    asBuilder("MultiAxis", [&] {
        checkCount(n);
        for (int32_t i = 0; i < n; ++i) PlaceAxis(build, lerp(a, b, float(i) / float(n - 1)));
    });
}

void GridAxis(CityNetworkBuild& build, const Vector2& p00, const Vector2& p0n, const Vector2& pm0,
              const Vector2& pmn, int32_t cols, int32_t rows) {
    asBuilder("GridAxis", [&] {
        checkCount(cols);
        checkCount(rows);
        // Both factors are within 2 to 100 by now, so the product cannot overflow; 20 x 6 passes
        // the two checks above and fails here.
        checkCount(cols * rows);
        for (int32_t row = 0; row < rows; ++row) {
            const float o = float(row) / float(rows - 1);
            for (int32_t column = 0; column < cols; ++column) {
                const float r = float(column) / float(cols - 1);
                // r blends along a row and o from the first row to the last, so the four corners
                // need not form a rectangle.
                PlaceAxis(build, (p00 * (1 - r) + p0n * r) * (1 - o) + (pm0 * (1 - r) + pmn * r) * o);
            }
        }
    });
}

void ChordAxis(CityNetworkBuild& build, const Vector2& centre, float angle, float width,
               int32_t n) {
    asBuilder("ChordAxis", [&] {
        // Checked here although MultiAxis checks again, so that a bad count is reported under this
        // builder's name alone.
        checkCount(n);
        // The angle counts from the y axis towards x: 0 gives the direction (0, 1) and 90 gives
        // (1, 0).
        const float theta = (90 - angle) * Math::pi / 180;
        const float half = float(n) * width * 0.25f;
        const Vector2 reach = Vector2{std::cos(theta), std::sin(theta)} * half;
        MultiAxis(build, centre + reach, centre - reach, n);
    });
}

void ChordAxis2D(CityNetworkBuild& build, const Vector2& centre, float a, float b) {
    asBuilder("ChordAxis2D", [&] {
        const float alpha = -1.5358897f;
        const Vector2 along{std::sin(alpha), std::cos(alpha)};
        const Vector2 across{-std::cos(alpha), std::sin(alpha)};
        for (int32_t i = 0; i < 4; ++i) {
            // Runs through -1, -1/3, 1/3 and 1, so the outer rows lie exactly b from the centre.
            const float t = 2 * float(i) / 3 - 1;
            for (int32_t j = 0; j < 4; ++j) {
                const float r = 2 * float(j) / 3 - 1;
                PlaceAxis(build, centre + along * (a * r) + across * (b * t));
            }
        }
    });
}

void SplitAxis(CityNetworkBuild& build, int32_t idA, int32_t idB, float t) {
    asBuilder("SplitAxis", [&] {
        const auto point = [&](int32_t id) {
            const auto found = build.structure.axes.find(id);
            if (found == build.structure.axes.end())
                throw Simple("axis no." + std::to_string(id) + " not found");
            return Vector2{found->second.x, found->second.y};
        };
        const Vector2 a = point(idA), b = point(idB);
        // t is not limited to 0..1; a value outside lands on the same line beyond a or b.
        PlaceAxis(build, lerp(a, b, t));
    });
}

void AddPath(Structure& structure, const std::vector<int32_t>& path) {
    if (path.size() < 3) throw Simple("AddPath failed: fewer than 3 axes");
    // Each three neighbours make one connection: 1, 2, 3, 4 gives (1, 2, 3) and (2, 3, 4).
    for (size_t i = 0; i + 2 < path.size(); ++i)
        structure.AddConnection(path[i], path[i + 1], path[i + 2]);
}

void FinishCityNetwork(CityNetworkBuild& build) {
    Structure& structure = build.structure;
    // The maps run in key order, so the lists keep the order in which the definitions were made.
    for (auto& [key, spawner] : build.spawners) structure.spawners.push_back(spawner);
    for (auto& [key, terminator] : build.terminators) structure.terminators.push_back(terminator);
    for (auto& [key, signal] : build.signals) structure.semaphors.push_back(signal);
    build.spawners.clear();
    build.terminators.clear();
    build.signals.clear();
    // The passes see only the structure, so the lists must be filled before them.
    structure.Calibrate();
    structure.AddTerminalConnections();
    structure.SetupAxisReferences();
    structure.BindReferences();
}

}  // namespace Traffic

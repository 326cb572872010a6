#pragma once

#include "builder/CityPlan.h"

#include <optional>

// A point on a block's pavement: 1.5 m in from the middle of its first side, west, east, south,
// north, that faces a street there rather than a forecourt; none for a block without one.
inline std::optional<Vector2> pavementPoint(const Builder::CityPlan& plan,
                                            const Builder::CityBlock& block) {
    const Builder::GroundRect& b = block.bounds;
    const Vector2 c = b.centre();
    const std::pair<Vector2, Vector2> sides[] = {{{b.minX, c.y}, {1, 0}},
                                                 {{b.maxX, c.y}, {-1, 0}},
                                                 {{c.x, b.minZ}, {0, 1}},
                                                 {{c.x, b.maxZ}, {0, -1}}};
    for (const auto& [edge, inward] : sides)
        if (plan.onStreet(edge - inward) && !plan.onForecourt(edge + inward * 1.5f))
            return edge + inward * 1.5f;
    return std::nullopt;
}

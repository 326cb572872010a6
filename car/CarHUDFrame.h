#pragma once

#include "car/HudGeometry.h"

#include <array>
#include <string>

class Game;

// What one draw pass of the HUD works from.
struct CarHUDFrame {
    float width = 0, height = 0;  // of the window, pixels
    float scale = 1;              // window over back-buffer width
    float dt = 0;
    const Game* game = nullptr;
    bool dashboard = false;  // a driving state without a briefing waiting
    bool bigMap = false;     // the player holds "map"
    MapMode mode{};
    MapView view;
    // The cross's corners' texture coordinates, which every marker reuses.
    std::array<Vector2, 4> uv{};
};

// The garage entrance in map space.
inline constexpr Vector3 garageMapPoint{47.4f, 0.5f, -8.9f};
inline const std::u16string garageLabel = u"Гараж";

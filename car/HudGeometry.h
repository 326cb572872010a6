#pragma once

#include "core/base/Matrix3.h"
#include "core/base/Matrix4.h"
#include "core/base/Vector2.h"
#include "core/base/Vector3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The HUD's screen geometry and readouts, apart from any device, so that each can be checked
// alone.

// A "hud" vertex: a pixel at depth 1 that the pixel projection places on screen.
struct HudVertex {
    float x, y, z, u, v;
};

// A pre-transformed vertex in window pixels.
struct ScreenVertex {
    float x, y, z, rhw, u, v;
};

// The speedometer's share of its dial: the road speed in m/s held to 50, over 66.5.
float speedFraction(float roadSpeed);
float speedometerAngle(float fraction);
float fuelAngle(float fraction);
// The speed in km/h up to 180 for a speed fraction.
std::string speedText(float fraction);
// "R", "N", "1" to "5"; empty for any other gear.
std::string gearText(int32_t gear);
// "3 : 15", with two digits of seconds as every time shown: "3 : 05".
std::string timerText(int32_t minutes, int32_t seconds);

// Maps a point (x, y) at depth 1 to window pixel (x, y) (row-vector convention).
Matrix4 pixelProjection(float width, float height);

// A quad over the rectangle, top-left, top-right, bottom-right, bottom-left, whose texture turns
// about its centre by the angle in degrees.
std::array<HudVertex, 4> rotatedQuad(float x0, float y0, float x1, float y1, float degrees);

// A quad of half-size q centred on a point, with the corners' texture coordinates of uv.
std::array<ScreenVertex, 4> centredQuad(const Vector2& centre, float q,
                                        const std::array<Vector2, 4>& uv);

// The figures of the small and the big map.
struct MapMode {
    float extent;  // metres of the city across the map's width
    float zoom;
    float width, height;  // pixels before the window scale
    float offsetX, offsetY;
    float blend;  // the picture's opacity
};
MapMode mapMode(bool big);

// The minimap of one frame: its rectangle in window pixels, turned with the car and centred on
// it. Map space is the world with z negated.
class MapView {
public:
    MapView() = default;
    // carPosition in world space; yaw about the vertical axis; scale = window / back-buffer width.
    MapView(const MapMode& mode, float windowHeight, float scale, const Vector3& carPosition,
            float yaw);

    float left() const { return left_; }
    float right() const { return right_; }
    float top() const { return top_; }
    float bottom() const { return bottom_; }
    Vector2 centre() const { return {cx_, cy_}; }

    // The pixel of a map-space point (its height ignored).
    Vector2 project(const Vector3& mapPoint) const;
    bool inside(const Vector2& pixel) const;
    // The map picture: its corners and the uv of the city texture under them.
    std::array<ScreenVertex, 4> picture() const;
    // The point moved along the line from the centre onto the rectangle shrunk by margin, when
    // it lies beyond it.
    Vector2 clamp(Vector2 pixel, float margin) const;

private:
    MapMode mode_{};
    float left_ = 0, right_ = 0, top_ = 0, bottom_ = 0, cx_ = 0, cy_ = 0;
    float pixelsPerMetre_ = 0;
    Vector3 car_;
    float cos_ = 1, sin_ = 0;
};

// The map-space point of a world point.
inline Vector3 toMapSpace(const Vector3& world) {
    return {world.x, world.y, -world.z};
}

// The yaw of a rotation, as the engine's Euler angles (0, yaw, 0) give it back.
float yawOf(const Matrix3& rotation);

// The centre cross on the small or the big map; its texture coordinates serve every marker.
std::array<ScreenVertex, 4> crossQuad(const MapView& view, bool big);
std::array<Vector2, 4> uvOf(const std::array<ScreenVertex, 4>& quad);

// A traffic agent as the HUD sees it: police cars are the special ones.
struct HudAgent {
    Vector3 position;
    float speed = 0;
    bool special = false;
};

// How closely the police watch a car at that position and road speed: 0 to 1, 1 only while a
// police car is within 56.4 m on the ground plane of a car moving at 5 m/s or more.
float policeAttention(const std::vector<HudAgent>& agents, const Vector3& car, float roadSpeed);

// Advances a marker's blink phase by the frame time and gives its pulse, 4 to 8.
float advanceMarkerBlink(float& phase, float dt);
// Advances the timer readout's blink phase, -1 to 1.
void advanceTimerBlink(float& phase, float dt);

/*
 * Turns speeds, positions and times into the needle angles, texts, quads and map pixels of the
 * HUD. For the map, the figures from mapMode go into a MapView, which places points with project,
 * pulls far ones to its edge with clamp and cuts the turned city texture with picture. No function
 * keeps state of its own: the blink phases belong to the caller and are passed in.
 */
#include "car/HudGeometry.h"

#include "core/base/Matrix3.h"
#include "core/base/MinutesAndSeconds.h"
#include "core/base/RotationOrder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float degreesToRadians = float(M_PI) / 180;

// The corner order of every screen quad, a fan: bottom right, bottom left, top left, top right.
bool leftCorner(int32_t i) {
    return (((i >> 1) ^ i) & 1) != 0;
}
bool topCorner(int32_t i) {
    return (i & 2) != 0;
}

// Where the city's texture is centred: world (464.5, -473.4) at texel centre (0.5, 0.5).
constexpr float textureCentreX = 464.5f;
constexpr float textureCentreZ = -473.4f;
// Half the map's height over its width.
constexpr float halfAspect = 0.369792f;

}  // namespace

float speedFraction(float roadSpeed) {
    return std::min(std::fabs(roadSpeed), 50.0f) / 66.5f;
}

// Linear from -110 degrees at 0 to 197 at 1. speedFraction ends at 50 / 66.5 = 0.752, so the
// needle stops near 121.
float speedometerAngle(float fraction) {
    return 197 * fraction - 110 * (1 - fraction);
}

float fuelAngle(float fraction) {
    return 117 * fraction - 110 * (1 - fraction);
}

std::string speedText(float fraction) {
    // 239.4 is 66.5 m/s in km/h. The cast drops the fraction: 20.5 m/s gives 73.8 and shows 73.
    return std::to_string(int32_t(fraction * 239.4f));
}

std::string gearText(int32_t gear) {
    if (gear == -1) return "R";
    if (gear == 0) return "N";
    if (gear >= 1 && gear <= 5) return std::to_string(gear);
    return "";
}

std::string timerText(int32_t minutes, int32_t seconds) {
    return Base::minutesAndSeconds(int64_t(minutes) * 60 + seconds, " : ");
}

// At 800 by 600 the point (400, 300, 1, 1) becomes (0, 0, 0, 1): y is flipped, and the depth of 1
// cancels row 3's -2 and supplies w.
Matrix4 pixelProjection(float width, float height) {
    Matrix4 m = Matrix4::zero;
    m.m[0][0] = 2 / width;
    m.m[1][1] = -2 / height;
    m.m[2][2] = 2;
    m.m[2][3] = 1;
    m.m[3][0] = -1;
    m.m[3][1] = 1;
    m.m[3][2] = -2;
    return m;
}

std::array<HudVertex, 4> rotatedQuad(float x0, float y0, float x1, float y1, float degrees) {
    const float c = std::cos(degrees * degreesToRadians), s = std::sin(degrees * degreesToRadians);
    const float corners[4][4] = {{x0, y0, -1, -1}, {x1, y0, 1, -1}, {x1, y1, 1, 1}, {x0, y1, -1, 1}};
    std::array<HudVertex, 4> quad{};
    for (size_t i = 0; i < 4; ++i) {
        const auto& [x, y, du, dv] = corners[i];
        // The texture offset is turned, not the corner: at 90 degrees the top-left corner reads
        // (0, 1), so the picture appears turned clockwise.
        quad[i] = {x, y, 1, 0.5f + 0.5f * (du * c + dv * s), 0.5f + 0.5f * (-du * s + dv * c)};
    }
    return quad;
}

std::array<ScreenVertex, 4> centredQuad(const Vector2& centre, float q,
                                        const std::array<Vector2, 4>& uv) {
    std::array<ScreenVertex, 4> quad{};
    for (int32_t i = 0; i < 4; ++i)
        quad[size_t(i)] = {leftCorner(i) ? centre.x - q : centre.x + q,
                           topCorner(i) ? centre.y - q : centre.y + q,
                           0,
                           1,
                           uv[size_t(i)].x,
                           uv[size_t(i)].y};
    return quad;
}

// The big map's extent, zoom and size are four times the small one's, so both show the same pixels
// per metre, about 0.29 before scaling.
MapMode mapMode(bool big) {
    if (big) return {2648, 6.2856f, 768, 568, 0, 0, 0.7f};
    return {662, 1.5714f, 192, 142, -24, -24, 1.0f};
}

// At scale 1 and height 600 the small map spans x 24 to 216 and y 434 to 576. cx_ and cy_ are
// computed from the edges, so the edges must stay declared before them.
MapView::MapView(const MapMode& mode, float windowHeight, float scale, const Vector3& carPosition,
                 float yaw)
    : mode_(mode),
      left_(-mode.offsetX * scale),
      right_((mode.width - mode.offsetX) * scale),
      top_(windowHeight - (mode.height - mode.offsetY) * scale),
      bottom_(windowHeight + mode.offsetY * scale),
      cx_((left_ + right_) / 2),
      cy_((top_ + bottom_) / 2),
      pixelsPerMetre_(mode.width * scale / mode.extent),
      car_(carPosition),
      cos_(std::cos(yaw)),
      sin_(std::sin(yaw)) {}

// The point has z negated and the car does not, so adding car_.z gives their difference; the car's
// own point lands on the centre.
Vector2 MapView::project(const Vector3& mapPoint) const {
    // The rows of the rotation by yaw about y: r00 = c, r02 = -s, r20 = s, r22 = c.
    const float dx = mapPoint.x - car_.x, dz = mapPoint.z + car_.z;
    return {cx_ + pixelsPerMetre_ * (dx * cos_ + dz * sin_),
            cy_ + pixelsPerMetre_ * (-dx * sin_ + dz * cos_)};
}

bool MapView::inside(const Vector2& p) const {
    return p.x >= left_ && p.x <= right_ && p.y >= top_ && p.y <= bottom_;
}

// Undoes project's rotation: each corner's offset from the centre is turned back into map space,
// then the car's offset from the texture centre is added.
std::array<ScreenVertex, 4> MapView::picture() const {
    const float k = mode_.zoom / 8;
    const float tu = (car_.x - textureCentreX) / mode_.extent;
    const float tv = -(car_.z - textureCentreZ) / mode_.extent;
    std::array<ScreenVertex, 4> quad{};
    for (int32_t i = 0; i < 4; ++i) {
        const float a = leftCorner(i) ? -0.5f : 0.5f;
        const float b = topCorner(i) ? -halfAspect : halfAspect;
        quad[size_t(i)] = {leftCorner(i) ? left_ : right_,
                           topCorner(i) ? top_ : bottom_,
                           0,
                           1,
                           0.5f + k * (a * cos_ - b * sin_ + tu),
                           0.5f + k * (a * sin_ + b * cos_ + tv)};
    }
    return quad;
}

// With the centre at (120, 505) and the left limit at 24, (-72, 545) moves to (24, 525). Each move
// goes towards the centre, so limits already met stay met. The margin must be less than half the
// rectangle's width and height.
Vector2 MapView::clamp(Vector2 p, float margin) const {
    const float l = left_ + margin, t = top_ + margin, r = right_ - margin, b = bottom_ - margin;
    // Each edge in turn, along the line from the centre.
    if (p.x < l) {
        p.y = cy_ + (l - cx_) * (p.y - cy_) / (p.x - cx_);
        p.x = l;
    }
    if (p.y < t) {
        p.x = cx_ + (t - cy_) * (p.x - cx_) / (p.y - cy_);
        p.y = t;
    }
    if (p.x > r) {
        p.y = cy_ + (r - cx_) * (p.y - cy_) / (p.x - cx_);
        p.x = r;
    }
    if (p.y > b) {
        p.x = cx_ + (b - cy_) * (p.x - cx_) / (p.y - cy_);
        p.y = b;
    }
    return p;
}

float yawOf(const Matrix3& rotation) {
    Vector3 angles;
    matrixToEuler(RotationOrder::ZXY, rotation, angles);
    return angles.y;
}

std::array<ScreenVertex, 4> crossQuad(const MapView& view, bool big) {
    // On the map's centre, where the car is projected: off it, every place would seem shifted
    // against the car by the difference.
    const Vector2 centre = view.centre();
    const float half = big ? 10.0f : 8.0f;
    // The big map's cross stands upside down.
    const float up = big ? -1.0f : 1.0f;
    std::array<ScreenVertex, 4> quad{};
    for (int32_t i = 0; i < 4; ++i) {
        const bool left = leftCorner(i), top = topCorner(i);
        quad[size_t(i)] = {left ? centre.x - half : centre.x + half,
                           top ? centre.y - up * half : centre.y + up * half,
                           0,
                           1,
                           left ? 0.0f : 1.0f,
                           top ? 0.0f : 1.0f};
    }
    return quad;
}

std::array<Vector2, 4> uvOf(const std::array<ScreenVertex, 4>& quad) {
    std::array<Vector2, 4> uv{};
    for (size_t i = 0; i < 4; ++i) uv[i] = {quad[i].u, quad[i].v};
    return uv;
}

float policeAttention(const std::vector<HudAgent>& agents, const Vector3& car, float roadSpeed) {
    constexpr float near = 56.4f, far = 84.6f;
    const float speed = std::fabs(roadSpeed);
    const float factor = speed >= 5 ? 1.0f : speed * 0.2f;
    float attention = 0;
    for (const HudAgent& agent : agents) {
        // Skipping from 0.99 on also keeps a car in the outer band from pulling a full 1 back down
        // to 0.99.
        if (!agent.special || attention >= 0.99f) continue;
        // On the ground plane: the traffic's agents carry a road level, not a height.
        const float distance = std::hypot(agent.position.x - car.x, agent.position.z - car.z);
        // Midway through the outer band, at 70.5 m, a police car adds half of factor, which is
        // itself 0.5 at 2.5 m/s.
        if (distance < near)
            attention = std::min(attention + factor, 1.0f);
        else if (distance < far)
            attention = std::min(attention + (far - distance) * factor / (far - near), 0.99f);
    }
    return attention;
}

// The absolute sine repeats every pi, so the pulse runs 4, 8, 4 once a second.
float advanceMarkerBlink(float& phase, float dt) {
    phase += float(M_PI) * dt;
    if (phase > 2 * float(M_PI)) phase = 0;
    return (std::fabs(std::sin(phase)) + 1) * 4;
}

void advanceTimerBlink(float& phase, float dt) {
    phase += 3 * dt;
    // One cycle lasts 2/3 s, and one subtraction is enough while no frame is longer.
    if (phase > 1) phase -= 2;
}

/*
 * Turns a city plan into picture frames without a graphics card. The constructor boils the plan
 * down once to a grid of ground covers and a list of building boxes, which drawing only reads.
 * Each draw first gives every pixel a sky or ground colour from the ray through it, with no depth
 * kept, then rasterises roofs and walls over that against one depth buffer, so boxes may come in
 * any order. Walls and roofs are coloured from the world point under each pixel, which is how
 * windows appear without geometry of their own. Haze is mixed in last, after the light.
 */
#include "builder/CityView.h"

#include "builder/CityBuildings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Builder {

namespace {

constexpr float nearPlane = 0.5f;
constexpr float floorHeight = 3;    // m
constexpr float windowPitch = 3;    // m between the middles of windows along a wall
// Equals the area of the window test in draw: 0.5 of a storey's height times 0.6 of the pitch is
// 0.3. Change them together, or walls shift in tone as they recede.
constexpr float windowShare = 0.3f;  // of a wall, for walls too far away to show single windows

// The values index covers, so both lists must keep the same order.
enum Cover : uint8_t { outerGround, paving, grass, asphalt };
const Rgb covers[] = {Rgb::of(0x5c6650), Rgb::of(0x8e8c86), Rgb::of(0x4d7436), Rgb::of(0x404246)};
const Rgb roofColour = Rgb::of(0x5e5c58);
const Rgb glass = Rgb::of(0x2c3a48);
const Rgb lamplight = Rgb::of(0xffd488);
const uint32_t facades[] = {0xc9b79c, 0xb3a48c, 0xa6a6a2, 0xb9826a, 0xd6cfbf, 0x9aaab2, 0xc2a882};

// right, up and forward are unit vectors at right angles, so three dot products give a point's
// view coordinates, with z the depth along forward. focal and the centre are in pixels.
struct Camera {
    Vector3 eye, right, up, forward;
    float focal, centreX, centreY;

    Vector3 view(const Vector3& p) const {
        const Vector3 d = p - eye;
        return {d.dot(right), d.dot(up), d.dot(forward)};
    }
    // The direction through the middle of a pixel.
    Vector3 ray(float x, float y) const {
        return (forward * focal + right * (x - centreX) - up * (y - centreY)).normalized();
    }
};

// The world point travels with the view point through clipping, so that shading still knows where
// on the wall or roof a cut corner lies.
struct ClipVertex {
    Vector3 view, world;
};

// Depth and world position do not change evenly across the screen, but 1 / depth and world / depth
// do, so those are what triangles interpolate.
struct ScreenVertex {
    float x, y, inverseDepth;
    Vector3 worldOverDepth;
};

// Twice the signed area of the triangle a, b, (x, y): its sign tells the side of the line a to b
// on which the point lies, and zero means on it.
float edge(const ScreenVertex& a, const ScreenVertex& b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Flat polygons drawn into the frame with a depth buffer; each pixel's colour comes from its
// point in the world.
class Rasteriser {
public:
    // Frame and camera are held by reference and must outlive the rasteriser. Depths start at
    // infinity so that the first surface at a pixel is always accepted.
    Rasteriser(MovieFrame& frame, const Camera& camera)
        : frame_(frame),
          camera_(camera),
          depth_(size_t(frame.width()) * size_t(frame.height()),
                 std::numeric_limits<float>::infinity()) {}

    // The corners must form a flat convex polygon, since it is split as a fan from its first
    // corner. shade takes a world point and returns the pixel's colour.
    template <class Shade>
    void polygon(const std::vector<Vector3>& corners, const Shade& shade) {
        std::vector<ClipVertex> in;
        for (const Vector3& corner : corners) in.push_back({camera_.view(corner), corner});
        // Cut away what lies behind the near plane.
        std::vector<ClipVertex> clipped;
        for (size_t i = 0; i < in.size(); ++i) {
            const ClipVertex& a = in[i];
            const ClipVertex& b = in[(i + 1) % in.size()];
            const bool aIn = a.view.z >= nearPlane, bIn = b.view.z >= nearPlane;
            if (aIn) clipped.push_back(a);
            if (aIn != bIn) {
                // The ends lie on different sides here, so the divisor is not zero. From z = -1.5
                // to z = 2.5, t = (0.5 + 1.5) / 4 = 0.5, the middle of the edge.
                const float t = (nearPlane - a.view.z) / (b.view.z - a.view.z);
                clipped.push_back({a.view + (b.view - a.view) * t, a.world + (b.world - a.world) * t});
            }
        }
        if (clipped.size() < 3) return;
        std::vector<ScreenVertex> screen;
        for (const ClipVertex& v : clipped) {
            const float inverse = 1 / v.view.z;
            screen.push_back({camera_.centreX + v.view.x * inverse * camera_.focal,
                              camera_.centreY - v.view.y * inverse * camera_.focal, inverse,
                              v.world * inverse});
        }
        // A rectangle that loses one corner to the near plane has five corners left and gives
        // three triangles.
        for (size_t i = 1; i + 1 < screen.size(); ++i)
            triangle(screen[0], screen[i], screen[i + 1], shade);
    }

private:
    template <class Shade>
    void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                  const Shade& shade) {
        // Dividing by the signed area makes the weights positive inside for either winding, so
        // callers need not order corners one way.
        const float area = edge(a, b, c.x, c.y);
        if (std::fabs(area) < 1e-6f) return;
        // The bounding box is clamped to the frame, with x1 and y1 exclusive; a triangle wholly
        // off screen leaves an empty range.
        const int32_t x0 = std::max(int32_t(std::floor(std::min({a.x, b.x, c.x}))), 0);
        const int32_t x1 = std::min(int32_t(std::ceil(std::max({a.x, b.x, c.x}))), frame_.width());
        const int32_t y0 = std::max(int32_t(std::floor(std::min({a.y, b.y, c.y}))), 0);
        const int32_t y1 =
            std::min(int32_t(std::ceil(std::max({a.y, b.y, c.y}))), frame_.height());
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                const float wa = edge(b, c, px, py) / area;
                const float wb = edge(c, a, px, py) / area;
                const float wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                // Midway on screen between depths 2 and 6 the inverse is (1/2 + 1/6) / 2 = 1/3, so
                // the depth is 3 and not 4.
                const float depth =
                    1 / (wa * a.inverseDepth + wb * b.inverseDepth + wc * c.inverseDepth);
                float& held = depth_[size_t(y) * size_t(frame_.width()) + size_t(x)];
                // At equal depth the surface drawn first stays.
                if (depth >= held) continue;
                held = depth;
                const Vector3 world =
                    (a.worldOverDepth * wa + b.worldOverDepth * wb + c.worldOverDepth * wc) *
                    depth;
                frame_.at(x, y) = shade(world);
            }
    }

    MovieFrame& frame_;
    const Camera& camera_;
    std::vector<float> depth_;
};

float fraction(float value) {
    return value - std::floor(value);
}

}  // namespace

CityLight CityLight::day() {
    return {Rgb::of(0x3f74c0), Rgb::of(0xc4d4e2), Rgb::of(0xfff4e0),
            Vector3{0.45f, 0.75f, -0.5f}.normalized(), 0.6f, 1400, 0};
}

// The sun stands low in the north, slightly west, so ground and roofs get only about 0.35 + 0.65 *
// 0.12 = 0.43 of their colour.
CityLight CityLight::dusk(float litWindows) {
    return {Rgb::of(0x141c3c), Rgb::of(0xd88a5c), Rgb::of(0xffb070),
            Vector3{-0.3f, 0.12f, 0.95f}.normalized(), 0.35f, 900, litWindows};
}

CityView::CityView(const CityPlan& plan)
    : bounds_(plan.bounds),
      columns_(int32_t(std::ceil(plan.bounds.maxX - plan.bounds.minX))),
      rows_(int32_t(std::ceil(plan.bounds.maxZ - plan.bounds.minZ))),
      ground_(size_t(columns_) * size_t(rows_), outerGround) {
    // Edges round to whole metres and the upper one is exclusive: 2.4 to 5.6 m from the west edge
    // fills columns 2 to 5. Clamping keeps areas that overhang the plan inside the grid.
    const auto cover = [&](const GroundRect& area, Cover what) {
        const auto column = [&](float x) {
            return std::clamp(int32_t(std::lround(x - bounds_.minX)), 0, columns_);
        };
        const auto row = [&](float z) {
            return std::clamp(int32_t(std::lround(z - bounds_.minZ)), 0, rows_);
        };
        for (int32_t r = row(area.minZ); r < row(area.maxZ); ++r)
            std::fill(ground_.begin() + r * columns_ + column(area.minX),
                      ground_.begin() + r * columns_ + column(area.maxX), what);
    };
    // Later covers overwrite earlier ones: grass goes inside its block's paving, and the streets
    // come last so that asphalt wins wherever they overlap.
    for (const CityBlock& block : plan.blocks) {
        cover(block.bounds, paving);
        if (block.park) cover(block.bounds.shrunk(CityPlan::pavementWidth), grass);
        for (const CityBuilding& building : block.buildings) {
            const GroundRect& f = building.footprint;
            // Built from place and size alone, so a building keeps its colour and lit windows in
            // every frame. The step through int32_t matters because a negative float has no
            // defined conversion to unsigned.
            const auto seed = uint32_t(int32_t(f.minX * 7 + f.minZ * 13 + building.height));
            // Relies on planVariation staying below 1, as the result indexes facades directly.
            const auto pick = size_t(planVariation(seed, 1, 2) * float(std::size(facades)));
            boxes_.push_back({f, building.height, Rgb::of(facades[pick]), seed});
        }
    }
    for (const CityStreet& street : plan.streets) cover(street.surface(), asphalt);
}

const Rgb& CityView::groundAt(float x, float z) const {
    // floor rather than a plain cast, which would pull a point half a metre west of the plan into
    // column 0 instead of -1.
    const auto column = int32_t(std::floor(x - bounds_.minX));
    const auto row = int32_t(std::floor(z - bounds_.minZ));
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return covers[outerGround];
    return covers[ground_[size_t(row) * size_t(columns_) + size_t(column)]];
}

// target must differ from eye and not lie straight above or below it, because right comes from the
// cross product of the vertical and forward.
void CityView::draw(MovieFrame& frame, const Vector3& eye, const Vector3& target, float fovY,
                    const CityLight& light) const {
    Camera camera;
    camera.eye = eye;
    camera.forward = (target - eye).normalized();
    camera.right = Vector3::unitY.cross(camera.forward).normalized();
    camera.up = camera.forward.cross(camera.right);
    // Half the frame's height fills half the angle: 480 rows at 90 degrees give 240 / tan(45°) =
    // 240 pixels.
    camera.focal = float(frame.height()) / 2 / std::tan(fovY / 2);
    camera.centreX = float(frame.width()) / 2;
    camera.centreY = float(frame.height()) / 2;

    const auto hazed = [&](const Rgb& colour, float distance) {
        return colour.mix(light.horizon, 1 - std::exp(-distance / light.hazeDistance));
    };
    // The ground and the sky, pixel by pixel along each pixel's ray.
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x) {
            const Vector3 ray = camera.ray(float(x) + 0.5f, float(y) + 0.5f);
            // Rays that are level or barely downward count as sky, which keeps the ground distance
            // below finite: at most 500 km from a height of 50 m. An eye at or under the ground
            // sees sky everywhere.
            if (ray.y > -1e-4f || eye.y <= 0) {
                // The zenith colour is reached at ray.y = 0.5, 30 degrees up. The root makes the
                // change fastest near the horizon: ray.y = 0.125 is already half way.
                const float rise = std::clamp(ray.y / 0.5f, 0.0f, 1.0f);
                frame.at(x, y) = light.horizon.mix(light.zenith, std::sqrt(rise));
                continue;
            }
            // The ray has unit length, so this is true distance to the plane y = 0: from 10 m up
            // with ray.y = -0.1 it is 100 m.
            const float distance = eye.y / -ray.y;
            const Vector3 ground = eye + ray * distance;
            const Rgb& colour = groundAt(ground.x, ground.z);
            const float sun = std::max(light.toSun.y, 0.0f);
            frame.at(x, y) = hazed(colour * (light.ambient + (1 - light.ambient) * sun), distance);
        }

    // Must follow the ground pass, which writes its pixels without testing depth and would erase
    // the buildings.
    Rasteriser raster(frame, camera);
    // Times the distance, this is the width a pixel covers on a surface facing the eye. With a
    // focal of 500, it is 0.3 m at 150 m, where windows start to blur, and 0.8 m at 400 m, where
    // only the mean is left.
    const float pixelMetres = 1 / camera.focal;  // at 1 m from the eye
    for (const Box& box : boxes_) {
        const GroundRect& f = box.footprint;
        const float h = box.height;
        if (eye.y > h) {
            raster.polygon({{f.minX, h, f.minZ}, {f.maxX, h, f.minZ}, {f.maxX, h, f.maxZ},
                            {f.minX, h, f.maxZ}},
                           [&](const Vector3& p) {
                               const float lit = light.ambient +
                                                 (1 - light.ambient) * std::max(light.toSun.y, 0.0f);
                               return hazed(roofColour * lit, (p - eye).length());
                           });
        }
        // The walls facing the eye: west, east, south, north.
        struct Wall {
            Vector3 normal, from, to;
        };
        // Seen from outside, each wall runs from left to right, and its normal points away from
        // the building.
        const std::array<Wall, 4> walls = {{
            {{-1, 0, 0}, {f.minX, 0, f.maxZ}, {f.minX, 0, f.minZ}},
            {{1, 0, 0}, {f.maxX, 0, f.minZ}, {f.maxX, 0, f.maxZ}},
            {{0, 0, -1}, {f.minX, 0, f.minZ}, {f.maxX, 0, f.minZ}},
            {{0, 0, 1}, {f.maxX, 0, f.maxZ}, {f.minX, 0, f.maxZ}},
        }};
        for (size_t side = 0; side < walls.size(); ++side) {
            const Wall& wall = walls[side];
            // Skips walls whose outer face is turned from the eye, or seen exactly edge-on.
            if ((eye - wall.from).dot(wall.normal) <= 0) continue;
            const Vector3 along = (wall.to - wall.from).normalized();
            const float sunOn = std::max(wall.normal.dot(light.toSun), 0.0f);
            // The sun's part is kept per channel so that its colour tints the walls it strikes;
            // the ambient part added in shaded is neutral.
            const Rgb lit = light.sunColour * ((1 - light.ambient) * sunOn);
            const auto shaded = [&](const Rgb& colour) {
                return Rgb{colour.r * (light.ambient + lit.r), colour.g * (light.ambient + lit.g),
                           colour.b * (light.ambient + lit.b)};
            };
            const Rgb wallColour = shaded(box.facade);
            const Rgb glassColour = glass.mix(light.horizon, 0.25f);
            raster.polygon(
                {wall.from, wall.to, wall.to + Vector3{0, h, 0}, wall.from + Vector3{0, h, 0}},
                [&](const Vector3& p) {
                    const float distance = (p - eye).length();
                    const float u = (p - wall.from).dot(along);
                    const float storey = std::floor(p.y / floorHeight);
                    const float column = std::floor(u / windowPitch);
                    // Leaves out the ground storey and the top metre. At 7.5 m up, p.y / 3 = 2.5
                    // gives storey 2 and fraction 0.5, inside the pane's height.
                    const bool window = p.y > floorHeight && p.y < h - 1 &&
                                        fraction(p.y / floorHeight) > 0.35f &&
                                        fraction(p.y / floorHeight) < 0.85f &&
                                        fraction(u / windowPitch) > 0.2f &&
                                        fraction(u / windowPitch) < 0.8f;
                    Rgb pane = glassColour;
                    if (light.litWindows > 0 &&
                        planVariation(box.seed, uint32_t(storey) * 97 + uint32_t(column),
                                      uint32_t(side)) < light.litWindows)
                        pane = lamplight;
                    // Where a pixel covers more than a window, the wall takes their mean.
                    const float blur =
                        std::clamp((distance * pixelMetres - 0.3f) / 0.5f, 0.0f, 1.0f);
                    const Rgb sharp = window ? pane : wallColour;
                    const Rgb mean = wallColour.mix(glassColour, windowShare);
                    return hazed(sharp.mix(mean, blur), distance);
                });
        }
    }
}

}  // namespace Builder

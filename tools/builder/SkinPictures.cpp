/*
 * Paints two kinds of skin picture, a portrait and a side view of a car, as functions that give
 * one texel's colour at a time. Each painter works out its measurements once, keeps copies of them
 * in the returned function, and then lays shapes over one another from back to front, with sampled
 * coverage for smooth edges. The car's outline comes from the body profile: its stations become
 * sorted side sections, and a texel is turned back into body coordinates and tested against the
 * section interpolated there.
 */
#include "builder/SkinPictures.h"

#include "builder/CarBodyProfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Builder {

namespace {

// As the driver figures wear them.
constexpr uint32_t skinColour = 0xe0b090, capColour = 0x505860;
// Indexed directly by the character number, as are the hair colours, so a character must be 0, 1
// or 2. A new character needs an entry in both.
constexpr std::array<uint32_t, 3> shirtColours = {0x3060a0, 0xa03828, 0x3c7040};
constexpr std::array<uint32_t, 3> hairColours = {0x3a2a1a, 0xc8a060, 0x909090};

// Points on the edge count as inside. Both radii must be non-zero, since they divide.
bool inEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

// The side outline at one station of the body: the underside (or an arch's roof), the top and
// the side window's bottom and top.
struct SideSection {
    // Position along the car and heights, all in the body's frame.
    float z, bottom, top, glassBottom, glassTop;
};

// Reduces each station's ring to four heights. The sort matters because sectionAt searches by z
// and takes the first and last sections as the car's ends.
std::vector<SideSection> sideSections(const BodyProfile& body) {
    std::vector<SideSection> sections;
    for (const Station& station : body.stations()) {
        const Ring ring = body.ring(station);
        sections.push_back({station.z, ring[archOuterTop].y, ring[roofMiddle].y,
                            ring[glassBottom].y, ring[glassTop].y});
    }
    std::sort(sections.begin(), sections.end(),
              [](const SideSection& a, const SideSection& b) { return a.z < b.z; });
    return sections;
}

// The section at z, between the two stations around it; false outside the body.
bool sectionAt(const std::vector<SideSection>& sections, float z, SideSection& out) {
    if (sections.empty() || z < sections.front().z || z > sections.back().z) return false;
    auto next = std::lower_bound(sections.begin(), sections.end(), z,
                                 [](const SideSection& s, float at) { return s.z < at; });
    // At exactly the first station's z the search gives the first section, which has no neighbour
    // before it, so this steps on to the next pair.
    if (next == sections.begin()) ++next;
    const SideSection& a = *(next - 1);
    const SideSection& b = *next;
    // The share of the way from a to b: stations at z 1 and 2 with tops 1.0 and 1.4 give t 0.25
    // and top 1.1 at z 1.25. Two stations at the same z would divide by zero, so a is used.
    const float t = b.z > a.z ? (z - a.z) / (b.z - a.z) : 0;
    const auto lerp = [t](float from, float to) { return from + (to - from) * t; };
    out = {z, lerp(a.bottom, b.bottom), lerp(a.top, b.top), lerp(a.glassBottom, b.glassBottom),
           lerp(a.glassTop, b.glassTop)};
    return true;
}

}  // namespace

SkinPainter facePainter(int32_t width, int32_t height, int32_t character, bool lit) {
    const float w = float(width), h = float(height);
    const uint32_t shirt = opaque(shirtColours[size_t(character)]);
    const uint32_t hair = opaque(hairColours[size_t(character)]);
    const SkinPainter frame = windowPainter(width, height, opaque(lit ? 0x6a5418 : 0x26303c));
    const float headX = w / 2, headY = h * 0.42f, headW = w * 0.2f, headH = h * 0.22f;
    return [=](int32_t x, int32_t y) {
        uint32_t texel = frame(x, y);
        // The window's outline and light line take 2 texels each, so the outer 4 stay as the frame
        // and the figure is clipped inside them.
        if (std::min({x, y, width - 1 - x, height - 1 - y}) < 4) return texel;
        const auto shoulders = [&](float px, float py) {
            return inEllipse(px, py, w / 2, h * 1.02f, w * 0.4f, h * 0.3f);
        };
        // Starts behind the head, whose chin is at 0.64 of the height, and ends at 0.8, below the
        // shoulders' top at 0.72. Drawn after the shirt and before the head, it leaves no gap at
        // either end.
        const auto neck = [&](float px, float py) {
            return std::fabs(px - w / 2) < w * 0.07f && py > headY && py < h * 0.8f;
        };
        const auto head = [&](float px, float py) {
            return inEllipse(px, py, headX, headY, headW, headH);
        };
        const auto hairline = [&](float px, float py) {
            return head(px, py) && py < headY - headH * 0.35f;
        };
        // Only character 2 wears it. It is cut at about 0.332 of the height while the hair reaches
        // 0.343, so a thin strip of hair shows below.
        const auto cap = [&](float px, float py) {
            return character == 2 &&
                   inEllipse(px, py, headX, headY - headH * 0.55f, headW * 1.1f, headH * 0.55f) &&
                   py < headY - headH * 0.4f;
        };
        // The eyes' radius is in texels and doesn't grow with the picture.
        const auto eyes = [&](float px, float py) {
            return inEllipse(px, py, headX - headW * 0.4f, headY, 1.6f, 1.6f) ||
                   inEllipse(px, py, headX + headW * 0.4f, headY, 1.6f, 1.6f);
        };
        texel = over(texel, shirt, coverage(x, y, shoulders));
        texel = over(texel, opaque(skinColour), coverage(x, y, neck));
        texel = over(texel, opaque(skinColour), coverage(x, y, head));
        texel = over(texel, hair, coverage(x, y, hairline));
        texel = over(texel, opaque(capColour), coverage(x, y, cap));
        return over(texel, opaque(0x202020), coverage(x, y, eyes));
    };
}

SkinPainter carSidePainter(int32_t width, int32_t height, const SampleCar& car) {
    const BodyProfile body(car);
    const std::vector<SideSection> sections = sideSections(body);
    const float radius = wheelFit(car).radius;
    // The whole car, from the ground to the roof and end to end, 3 texels in from the edges.
    const float length = 2 * body.half.z, tall = body.half.y + car.bodyCentre.y + car.comHeight;
    // The tighter direction sets the scale, so the car keeps its proportions. For a length of 4
    // and a height of 1.6 in 206 by 106 texels, the choices are 50 and 62.5; 50 wins, and the
    // ground falls at 53 + 40 = 93.
    const float scale = std::min((float(width) - 6) / length, (float(height) - 6) / tall);
    const float groundY = float(height) / 2 + tall * scale / 2;
    // Body frame to picture: the body's centre stands bodyCentre + comHeight above the ground.
    const float centreHeight = car.bodyCentre.y + car.comHeight;
    // The inverse of the picture's layout. Picture y grows downwards and body height upwards,
    // hence the subtraction from groundY.
    const auto toBody = [=](float x, float y, float& z, float& up) {
        z = (x - float(width) / 2) / scale;
        up = (groundY - y) / scale - centreHeight;
    };
    std::vector<std::pair<float, float>> hubs;  // z and height in the body's frame
    // Keeps one side's wheels and moves them from the car's frame to the body's, where the
    // sections and arches are measured.
    for (const Vector3& wheel : car.wheels)
        if (wheel.x > 0) hubs.emplace_back(wheel.z - car.bodyCentre.z, wheel.y - car.bodyCentre.y);
    return [=](int32_t x, int32_t y) {
        const auto within = [&](float px, float py, bool glass) {
            float z = 0, up = 0;
            toBody(px, py, z, up);
            SideSection section;
            if (!sectionAt(sections, z, section)) return false;
            // Leaves a 0.02 border of body paint above and below the glass, and drops the window
            // where it is 0.15 high or less, as where it tapers out.
            if (glass)
                return up > section.glassBottom + 0.02f && up < section.glassTop - 0.02f &&
                       section.glassTop - section.glassBottom > 0.15f;
            return up >= section.bottom && up <= section.top;
        };
        const auto wheels = [&](float px, float py, float share) {
            float z = 0, up = 0;
            toBody(px, py, z, up);
            for (const auto& [hubZ, hubY] : hubs)
                if (std::hypot(z - hubZ, up - hubY) <= radius * share) return true;
            return false;
        };
        const float shade = 1.15f - 0.4f * float(y) / float(height);
        uint32_t texel =
            over(0, scaled(opaque(0xe6b820), shade),
                 coverage(x, y, [&](float px, float py) { return within(px, py, false); }));
        texel = over(texel, opaque(0x28384c),
                     coverage(x, y, [&](float px, float py) { return within(px, py, true); }));
        // The arches' dark wells over the wheels.
        texel = over(texel, opaque(0x141416), coverage(x, y, [&](float px, float py) {
                         // The arch's circle is cut off one wheel radius below its centre. The
                         // tyre is painted after the well, so the well shows only around it.
                         float z = 0, up = 0;
                         toBody(px, py, z, up);
                         for (const WheelArch& arch : body.arches)
                             if (up >= arch.centreY - radius &&
                                 std::hypot(z - arch.z, up - arch.centreY) <= arch.radius)
                                 return true;
                         return false;
                     }));
        texel = over(texel, opaque(0x1e1e20),
                     coverage(x, y, [&](float px, float py) { return wheels(px, py, 1); }));
        // The rim is the same wheel test at 0.55 of the radius, painted last so that it lies on
        // the tyre.
        return over(texel, opaque(0xb4b8bc),
                    coverage(x, y, [&](float px, float py) { return wheels(px, py, 0.55f); }));
    };
}

}  // namespace Builder

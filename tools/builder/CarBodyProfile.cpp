#include "builder/CarBodyProfile.h"

#include "core/base/Errors.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

namespace Builder {

namespace {

// The look of one kind of car. Shares of the length count from the nose.
struct BodyStyle {
    const char* car;
    float windscreenBase;
    float windscreenTop;
    float roofEnd;
    float rearWindowBase;
    float belt;          // share of the body's height from the sill
    float noseDrop;      // m the bonnet falls from the windscreen to the nose
    float tailDrop;      // m the boot lid falls to the tail
    float cornerRadius;  // m
    bool softTop;
};

const BodyStyle styles[] = {
    {"hatch", 0.25f, 0.43f, 0.85f, 0.97f, 0.58f, 0.14f, 0.04f, 0.28f, false},
    {"limo", 0.25f, 0.36f, 0.71f, 0.81f, 0.56f, 0.12f, 0.05f, 0.30f, false},
    {"sedan", 0.27f, 0.42f, 0.71f, 0.83f, 0.57f, 0.13f, 0.05f, 0.28f, false},
    {"compact", 0.23f, 0.42f, 0.86f, 0.97f, 0.56f, 0.14f, 0.04f, 0.28f, false},
    {"offroad", 0.24f, 0.34f, 0.95f, 0.985f, 0.56f, 0.08f, 0.02f, 0.18f, false},
    {"roadster", 0.36f, 0.47f, 0.70f, 0.80f, 0.62f, 0.14f, 0.04f, 0.30f, true},
    {"micro", 0.13f, 0.36f, 0.93f, 0.985f, 0.52f, 0.12f, 0.03f, 0.30f, false},
};

// A car not in the table is drawn as a saloon.
const BodyStyle& styleOf(const std::string& car) {
    for (const BodyStyle& style : styles)
        if (car == style.car) return style;
    return styles[2];
}

constexpr float archGap = 0.03f;         // m between the tyre and its arch at full bump
constexpr float innerWallGap = 0.03f;    // m between the steered tyre and the arch's inner wall
constexpr float bumperDepth = 0.05f;     // m the bumpers stand out of the ends
constexpr float deckOverArch = 0.1f;     // m of side at least between an arch and the deck
constexpr float leastCabinHeight = 0.3f;
constexpr float signHeight = 0.1f;
constexpr float windowSpan = 0.9f;       // m of side window at most between two pillars
constexpr float pillarHalfWidth = 0.04f;
// Per detail: m at most between rings outside the arches, steps round an arch, and the angles of
// the rings round the ends' corners.
struct StationSpacing {
    float spacing;
    int32_t archSteps;
    std::vector<float> cornerAngles;  // degrees
};
const StationSpacing& spacingOf(BodyDetail detail) {
    static const StationSpacing fine{0.4f, 8, {60.0f, 30.0f, 0.0f}};
    static const StationSpacing coarse{2.0f, 3, {0.0f}};
    return detail == BodyDetail::fine ? fine : coarse;
}

const ParamTreeEntry& childOf(const ParamTreeEntry& group, const char* name,
                              const SampleCar& car) {
    for (const ParamTreeEntry& child : group.children)
        if (child.name == name) return child;
    throw Base::Errors::Simple("Sample car \"" + car.name + "\" has no parameter \"" + name +
                               "\" in \"" + group.name + "\"");
}

float parameter(const SampleCar& car, std::initializer_list<const char*> path) {
    const ParamTreeEntry* entry = &car.phys;
    for (const char* name : path) entry = &childOf(*entry, name, car);
    if (entry->values.empty())
        throw Base::Errors::Simple("Sample car \"" + car.name + "\": parameter \"" +
                                   entry->name + "\" has no value");
    const Base::Variant& value = entry->values.front();
    return value.tag() == Base::Variant::Int ? float(value.asInt()) : value.asFloat();
}

float degrees(float angle) { return angle * float(M_PI) / 180; }

}  // namespace

WheelFit wheelFit(const SampleCar& car) {
    WheelFit fit;
    fit.radius = car.wheelRadius;
    // Rim sizes are diameters in inches.
    fit.rimRadius =
        parameter(car, {"Chassis", "SuspFront", "WheelLeft", "Rim", "Diameter"}) * 0.0127f;
    fit.width = parameter(car, {"Chassis", "SuspFront", "WheelLeft", "Tire", "Width"}) * 0.001f;
    fit.frontBump = parameter(car, {"Chassis", "SuspFront", "BumpStopLimit"});
    fit.rearBump = parameter(car, {"Chassis", "SuspRear", "BumpStopLimit"});
    fit.lockAngle = degrees(parameter(car, {"Chassis", "SuspFront", "LockAngle"}));
    return fit;
}

BodyProfile::BodyProfile(const SampleCar& car, BodyDetail detail) : detail(detail) {
    const BodyStyle& style = styleOf(car.name);
    const WheelFit fit = wheelFit(car);
    half = car.bodySize * 0.5f;
    sill = -half.y;
    roof = half.y - signHeight;
    front = half.z - bumperDepth;
    rear = -front;
    const auto fromNose = [&](float share) { return half.z - share * car.bodySize.z; };
    windscreenBase = fromNose(style.windscreenBase);
    windscreenTop = fromNose(style.windscreenTop);
    roofEnd = fromNose(style.roofEnd);
    rearWindowBase = fromNose(style.rearWindowBase);
    noseDrop_ = style.noseDrop;
    tailDrop_ = style.tailDrop;
    softTop = style.softTop;

    const float bumps[2] = {fit.frontBump, fit.rearBump};
    for (size_t axle = 0; axle < 2; ++axle) {
        const Vector3 hub = car.wheels[2 * axle] - car.bodyCentre;
        arches[axle] = {hub.z, std::max(hub.y + bumps[axle], sill), fit.radius + archGap};
    }
    if (arches[0].z + arches[0].radius > front || arches[1].z - arches[1].radius < rear ||
        arches[1].z + arches[1].radius > arches[0].z - arches[0].radius)
        throw Base::Errors::Simple("Sample car \"" + car.name +
                                   "\": its wheel arches do not fit between the body's ends");

    // The belt stands clear over both arches, where the bonnet or the boot lid has fallen.
    belt = sill + style.belt * car.bodySize.y;
    for (const WheelArch& arch : arches)
        belt = std::max(belt, arch.top() + deckOverArch + (belt - deckHeight(arch.z)));
    belt = std::min(belt, roof - leastCabinHeight);
    roofHalfWidth_ = half.x - 0.3f * (roof - belt);

    // The steered tyre's inner edge keeps clear of the arch's inner wall.
    const float halfTrack = (car.wheels[1].x - car.wheels[0].x) / 2;
    archInner = halfTrack - fit.radius * std::sin(fit.lockAngle) -
                fit.width / 2 * std::cos(fit.lockAngle) - innerWallGap;
    archInner = std::max(archInner, 0.05f);

    cornerRadius = std::min({style.cornerRadius, half.x / 2,
                             front - (arches[0].z + arches[0].radius) - 0.03f,
                             arches[1].z - arches[1].radius - rear - 0.03f});
    cornerRadius = std::max(cornerRadius, 0.03f);
    bumperBottom = sill;
    bumperTop = sill + 0.34f * (belt - sill);

    const float cabin = windscreenTop - roofEnd;
    signZ = windscreenTop - 0.3f * cabin;
    // Seen from afar the side windows run into one.
    const auto windows =
        detail == BodyDetail::fine ? std::max(int32_t(std::ceil(cabin / windowSpan)), 1) : 1;
    for (int32_t i = 1; i < windows; ++i) {
        const float z = windscreenTop - cabin * float(i) / float(windows);
        pillars.push_back({z + pillarHalfWidth, z - pillarHalfWidth});
    }
    const float doorFront = arches[0].z - arches[0].radius;
    const float doorRear = arches[1].z + arches[1].radius;
    doorMiddle = (doorFront + doorRear) / 2;
    doorHalfLength = std::max((doorFront - doorRear) / 2 - 0.05f, 0.0f);
    placeStations();
}

float BodyProfile::deckHeight(float z) const {
    if (z > windscreenBase) {
        const float t = std::min((z - windscreenBase) / (front - windscreenBase), 1.0f);
        return belt - noseDrop_ * t * t;
    }
    if (z < rearWindowBase) {
        const float t = std::min((rearWindowBase - z) / (rearWindowBase - rear), 1.0f);
        return belt - tailDrop_ * t * t;
    }
    return belt;
}

float BodyProfile::widthScale(float z) const {
    float inCorner = 0;
    if (z > front - cornerRadius) inCorner = z - (front - cornerRadius);
    if (z < rear + cornerRadius) inCorner = rear + cornerRadius - z;
    inCorner = std::min(inCorner, cornerRadius);
    return (half.x - cornerRadius +
            std::sqrt(cornerRadius * cornerRadius - inCorner * inCorner)) /
           half.x;
}

float BodyProfile::cabinHeightShare(float z) const {
    if (z >= windscreenBase || z <= rearWindowBase) return 0;
    if (z > windscreenTop) return (windscreenBase - z) / (windscreenBase - windscreenTop);
    if (z < roofEnd) return (z - rearWindowBase) / (roofEnd - rearWindowBase);
    return 1;
}

Ring BodyProfile::ring(const Station& station) const {
    const float z = station.z;
    const float arch = station.archHeight;
    const float deck = deckHeight(z);
    const float share = cabinHeightShare(z);
    // From its place on the bonnet or the boot lid to its place under the roof.
    const auto cabin = [&](float onDeck, float underRoof) {
        return onDeck + share * (underRoof - onDeck);
    };
    const float shoulderY = std::min(std::max(deck - 0.09f, arch + 0.02f), deck - 0.01f);
    const float rockerY = std::min(arch + 0.07f, (arch + shoulderY) / 2);
    Ring r = {Vector3{0, sill, z},
              {archInner, sill, z},
              {archInner, arch, z},
              {half.x - 0.03f, arch, z},
              {half.x - 0.02f, rockerY, z},
              {half.x, shoulderY, z},
              {half.x - 0.015f, deck, z},
              {half.x - 0.05f, cabin(deck + 0.004f, belt + 0.025f), z},
              {roofHalfWidth_ + 0.025f, cabin(deck + 0.018f, roof - 0.075f), z},
              {roofHalfWidth_, cabin(deck + 0.022f, roof - 0.03f), z},
              {0, cabin(deck + 0.03f, roof), z}};
    const float scale = widthScale(z);
    for (Vector3& p : r) p.x *= scale;
    return r;
}

Surface BodyProfile::surface(int32_t strip, float z) const {
    const bool windscreen = z < windscreenBase && z > windscreenTop;
    const bool rearWindow = z < roofEnd && z > rearWindowBase;
    const bool underRoof = z <= windscreenTop && z >= roofEnd;
    const bool pillar = std::any_of(pillars.begin(), pillars.end(), [&](const auto& p) {
        return z < p.first && z > p.second;
    });
    switch (strip) {
        case underMiddle:
        case underEdge:
        case archInnerTop:
        case archOuterTop: return Surface::trim;
        case glassBottom:
            if (windscreen || (underRoof && !pillar)) return Surface::glass;
            return softTop && rearWindow ? Surface::trim : Surface::paint;
        case glassTop: return softTop && (underRoof || rearWindow) ? Surface::trim : Surface::paint;
        case roofEdge:
            if (windscreen || rearWindow) return Surface::glass;
            return softTop && underRoof ? Surface::trim : Surface::paint;
        default: return Surface::paint;
    }
}

void BodyProfile::placeStations() {
    const StationSpacing& spacing = spacingOf(detail);
    // The ends' rounded corners, the windows' edges and the pillars, each on a ring of its own.
    std::vector<float> features = {front};
    for (float angle : spacing.cornerAngles)
        features.push_back(front - cornerRadius * (1 - std::sin(degrees(angle))));
    for (float z : {windscreenBase, windscreenTop, roofEnd, rearWindowBase}) features.push_back(z);
    for (const auto& [from, to] : pillars) {
        features.push_back(from);
        features.push_back(to);
    }
    for (float angle : spacing.cornerAngles)
        features.push_back(rear + cornerRadius * (1 - std::sin(degrees(angle))));
    features.push_back(rear);
    std::sort(features.begin(), features.end(), std::greater<>());
    features.erase(std::unique(features.begin(), features.end(),
                               [](float a, float b) { return a - b < 0.001f; }),
                   features.end());

    const auto inArch = [&](float z, float margin) {
        return std::any_of(arches.begin(), arches.end(), [&](const WheelArch& a) {
            return std::fabs(z - a.z) < a.radius + margin;
        });
    };
    const auto archHeight = [&](float z) {
        float height = sill;
        for (const WheelArch& a : arches) {
            const float d = z - a.z;
            if (std::fabs(d) < a.radius)
                height = std::max(height, a.centreY + std::sqrt(a.radius * a.radius - d * d));
        }
        return height;
    };
    // No ring sits on an arch's straight side, where two rings of the arch share a z.
    const auto clearOfArchSides = [&](float z) {
        for (const WheelArch& a : arches)
            for (float side : {a.z - a.radius, a.z + a.radius})
                if (std::fabs(z - side) < 0.005f) return z < side ? side - 0.005f : side + 0.005f;
        return z;
    };

    stations_.clear();
    for (size_t i = 0; i < features.size(); ++i) {
        const float z = clearOfArchSides(features[i]);
        stations_.push_back({z, archHeight(z)});
        if (i + 1 == features.size()) break;
        // More rings on long stretches, so that sides can dent and the bonnet can curve; the
        // arches bring their own.
        const float next = features[i + 1];
        const auto steps = int32_t(std::ceil((features[i] - next) / spacing.spacing));
        for (int32_t k = 1; k < steps; ++k) {
            const float filler = features[i] - (features[i] - next) * float(k) / float(steps);
            if (!inArch(filler, 0.01f)) stations_.push_back({filler, archHeight(filler)});
        }
    }
    for (const WheelArch& a : arches) {
        stations_.push_back({a.z + a.radius, sill});
        stations_.push_back({a.z + a.radius, a.centreY});
        for (int32_t k = 1; k < spacing.archSteps; ++k) {
            const float angle = float(M_PI) * float(k) / float(spacing.archSteps);
            stations_.push_back(
                {a.z + a.radius * std::cos(angle), a.centreY + a.radius * std::sin(angle)});
        }
        stations_.push_back({a.z - a.radius, a.centreY});
        stations_.push_back({a.z - a.radius, sill});
    }
    std::stable_sort(stations_.begin(), stations_.end(),
                     [](const Station& a, const Station& b) { return a.z > b.z; });
}

float seatedScale(const BodyProfile& body, float hipY, float seatedHeight) {
    return std::min(1.0f, (body.roof - headRoom - hipY) / seatedHeight);
}

DriverSeat driverSeat(const BodyProfile& body) {
    constexpr float seatedHeight = 0.9f;  // m from the hip to the top of the head
    const float cabin = body.windscreenTop - body.roofEnd;
    DriverSeat seat;
    seat.hip = {-0.45f * body.half.x,
                std::max(body.sill + 0.28f, body.roof - headRoom - seatedHeight),
                body.windscreenTop - std::min(0.6f, 0.55f * cabin)};
    seat.scale = seatedScale(body, seat.hip.y, seatedHeight);
    // The eyes of a figure of average size, 0.74 m over the hip, just before the face.
    seat.eye = seat.hip + Vector3{0, 0.74f, 0.02f} * seat.scale;
    return seat;
}

}  // namespace Builder

#include "builder/SampleAnimations.h"

#include "core/base/Variant.h"
#include "core/res/Resource.h"
#include "formats/AnimationWriter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace Builder {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// A channel's value in a clip at normalized time u (0 to 1).
using Channel = std::function<float(const std::string& clip, float u)>;

// The curve of a channel sampled over every clip, the clips in time order on one timeline.
Curve sampledCurve(const std::string& name, const Clips& clips, const Channel& channel) {
    std::vector<std::pair<float, std::string>> order;
    for (const auto& [clip, range] : clips) order.emplace_back(range.start, clip);
    std::sort(order.begin(), order.end());
    constexpr int samples = 8;
    Curve curve{name, {}};
    for (const auto& [start, clip] : order) {
        const IAnim::Clip& range = clips.at(clip);
        for (int k = 0; k <= samples; ++k) {
            float u = float(k) / samples;
            curve.keys.push_back({channel(clip, u), range.start + u * (range.end - range.start)});
        }
    }
    return curve;
}

Curve constantCurve(const std::string& name, float value) { return {name, {{value, 0}}}; }

IJoint object(const std::string& name, int32_t parent, const Vector3& offset) {
    IJoint joint;
    joint.name = name;
    joint.parent = parent;
    joint.curves = {constantCurve("translateX", offset.x), constantCurve("translateY", offset.y),
                    constantCurve("translateZ", offset.z)};
    // The skinning reference takes a point of the bind pose into the object's frame.
    joint.reference.translation = -offset;
    joint.reference.flags = Transform::Translated;
    return joint;
}

IAnim::Clip clip(float start, float end, std::vector<IAnim::TimeEvent> events = {}) {
    IAnim::Clip range;
    range.start = start;
    range.end = end;
    range.events = std::move(events);
    return range;
}

float wave(float u, float cycles = 1) { return std::sin(2 * pi * cycles * u); }

// The passenger's clips, all played seated in the car.
bool isSeated(const std::string& clip) {
    return clip == "sitIn" || clip == "pay" || clip == "getOut";
}

// How far a seated figure's arms are turned down from the side: close to the body.
constexpr float seatedArm = 1.5f;
// A seated figure's legs reach forward, the knees a little up and hardly bent, so that the feet
// rest above the floor of the lowest car, 0.28 m under the hips.
constexpr float seatedThigh = 1.6f, seatedKnee = -0.25f;

void addAnimation(Formats::PackWriter& pack, const std::string& name,
                  const std::vector<IJoint>& objects, const Clips& clips) {
    pack.addEntry({Base::intValue(resAnimation), Base::stringValue(name)},
                  {Formats::encodeAnimationObjects(objects), Formats::encodeAnimationClips(clips)});
}

}  // namespace

Clips garageCameraClips() {
    return {{"intro", clip(0, 4, {{3.9f, "introDone", {}}})},
            {"around", clip(4, 12)},
            {"showChar", clip(12, 14, {{13.8f, "charShown", {}}})},
            {"charSel", clip(14, 16)}};
}

std::vector<IJoint> garageCameraObjects() {
    const Clips clips = garageCameraClips();
    // Round the car at 7.5 m, looking at it; "intro" comes in from afar, "showChar" moves to the
    // driver's window and "charSel" holds there.
    auto angle = [](const std::string& clip, float u) {
        if (clip == "around") return 2 * pi * u;
        if (clip == "intro") return 0.5f * pi * (1 - u);
        return -0.5f * pi;
    };
    auto distance = [](const std::string& clip, float u) {
        if (clip == "intro") return 14 - 6.5f * u;
        if (clip == "showChar") return 7.5f - 5 * u;
        if (clip == "charSel") return 2.5f + 0.1f * wave(u);
        return 7.5f;
    };
    IJoint camera;
    camera.name = "camera";
    camera.curves = {
        sampledCurve("translateX", clips,
                     [&](const std::string& c, float u) {
                         return distance(c, u) * std::sin(angle(c, u));
                     }),
        constantCurve("translateY", 1.6f),
        sampledCurve("translateZ", clips,
                     [&](const std::string& c, float u) {
                         return distance(c, u) * std::cos(angle(c, u));
                     }),
        constantCurve("rotateX", 0.12f),
        // The camera looks along its z axis: turned half round from its place's angle, it faces
        // the car.
        sampledCurve("rotateY", clips,
                     [&](const std::string& c, float u) { return angle(c, u) + pi; }),
    };
    return {camera};
}

Clips pedestrianClips() {
    return {{"standing", clip(0, 2)},      {"hitching", clip(2, 4)}, {"run", clip(4, 5)},
            {"springBack", clip(5, 6)},    {"death", clip(6, 8)},    {"sitIn", clip(8, 10)},
            {"pay", clip(10, 11.5f)},      {"getOut", clip(11.5f, 13.5f)}};
}

std::vector<IJoint> pedestrianObjects() {
    const Clips clips = pedestrianClips();
    std::vector<IJoint> objects = {
        object("root", -1, {0, standingHipHeight, 0}), object("spine", 0, {0, 0.25f, 0}),
        object("neck", 1, {0, 0.3f, 0}),         object("head", 2, {0, 0.15f, 0}),
        object("armL", 1, {0.2f, 0.25f, 0}),     object("forearmL", 4, {0.3f, 0, 0}),
        object("armR", 1, {-0.2f, 0.25f, 0}),    object("forearmR", 6, {-0.3f, 0, 0}),
        object("legL", 0, {0.1f, -0.05f, 0}),    object("shinL", 8, {0, -0.45f, 0}),
        object("legR", 0, {-0.1f, -0.05f, 0}),   object("shinR", 10, {0, -0.45f, 0}),
    };
    // A channel of an object, in place of its constant offset where it has one.
    auto add = [&](const char* name, const char* channel, Channel values) {
        for (IJoint& joint : objects) {
            if (joint.name != name) continue;
            Curve curve = sampledCurve(channel, clips, values);
            auto same = std::find_if(joint.curves.begin(), joint.curves.end(),
                                     [&](const Curve& c) { return c.name == channel; });
            if (same != joint.curves.end())
                *same = std::move(curve);
            else
                joint.curves.push_back(std::move(curve));
        }
    };
    auto only = [](const char* wanted, std::function<float(float)> f) {
        return [wanted, f](const std::string& clip, float u) {
            return clip == wanted ? f(u) : 0.0f;
        };
    };
    // The figure faces along -z, the axis the pedestrians turn towards what they look at.
    // Root motion: "run" carries the pedestrian 3 m forward, "springBack" 1 m back; the root
    // falls back in "death". The passenger's clips play on the seat, under the roof: he sits
    // in ducked and straightens up, and ducks again to get out.
    add("root", "translateZ", [](const std::string& clip, float u) {
        return clip == "run" ? -3 * u : clip == "springBack" ? u : 0.0f;
    });
    add("root", "translateY", [](const std::string& clip, float u) {
        if (clip == "death") return standingHipHeight - 0.8f * u;
        return isSeated(clip) ? seatedHipHeight : standingHipHeight;
    });
    add("root", "rotateX", only("death", [](float u) { return 0.5f * pi * u; }));
    add("spine", "rotateX", [](const std::string& clip, float u) {
        constexpr float ducked = -0.5f;
        if (clip == "sitIn") return ducked * (1 - u);
        if (clip == "getOut") return ducked * u;
        return clip == "standing" ? -0.03f * wave(u) : clip == "run" ? -0.2f : 0.0f;
    });
    // The arms hang down, the left (along +x) turned by -1.2, the right by +1.2; seated, close
    // to the body (1.5), inside the door. The right one goes up to hail; the left one out to pay,
    // towards the driver, who sits on the seated passenger's left.
    add("armR", "rotateZ", [](const std::string& clip, float u) {
        if (clip == "hitching") return 1.2f - 2.6f * std::sin(pi * u);
        return isSeated(clip) ? seatedArm : 1.2f;
    });
    add("armL", "rotateZ", [](const std::string& clip, float u) {
        if (clip == "pay") return -seatedArm + seatedArm * std::sin(pi * u);
        return isSeated(clip) ? -seatedArm : -1.2f;
    });
    for (const char* arm : {"armL", "armR"})
        add(arm, "rotateX", only("run", [arm](float u) {
                return (arm[3] == 'L' ? 0.6f : -0.6f) * wave(u);
            }));
    for (const char* leg : {"legL", "legR"})
        add(leg, "rotateX", [leg](const std::string& clip, float u) {
            float side = leg[3] == 'L' ? 1.0f : -1.0f;
            if (clip == "run") return side * 0.7f * wave(u);
            return isSeated(clip) ? seatedThigh : 0.0f;
        });
    for (const char* shin : {"shinL", "shinR"})
        add(shin, "rotateX", [](const std::string& clip, float u) {
            if (clip == "run") return -0.6f * (1 - std::cos(2 * pi * u)) / 2;
            return isSeated(clip) ? seatedKnee : 0.0f;
        });
    return objects;
}

void addGarageCameraAnimation(Formats::PackWriter& pack) {
    addAnimation(pack, "garageCamera", garageCameraObjects(), garageCameraClips());
}

void addPedestrianAnimation(Formats::PackWriter& pack) {
    addAnimation(pack, "pedestrian", pedestrianObjects(), pedestrianClips());
}

}  // namespace Builder

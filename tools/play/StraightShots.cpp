// The taxi driven with no steering key in the real game on its window, for
// screenshots: a new game with the intro skipped, then six runs heading east,
// each on a stretch where no standing prop stands in the taxi's way: on the
// pavements of three building fronts along streets, 1 m from the wall; with one
// side up two kerbs of different streets; and on the road with its side 5 cm
// from a kerb's face. Each time the throttle is held until the taxi must brake
// to stop before the stretch ends. It prints "shot NAME" at the start, the
// middle and the end of each run, with the degrees the taxi turned and the
// metres it left its line, and a line per run with the worst of them, for a
// grabber outside (tools/play_shots.sh straight_shots). Run from the game
// folder. Exit status 0 when every step ran, 1 when one failed.
#include "builder/CityPlan.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "game/Level.h"
#include "tools/play/QuietStreet.h"
#include "tools/play/ScriptedPlay.h"
#include "tools/play/StraightPlaces.h"
#include "tools/play/WindowedPlay.h"
#include "traffic/TrafficCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float degrees = std::numbers::pi_v<float> / 180;
// Kept between a run's ends and the props or the stretch's ends; the longest run.
constexpr float margin = 0.5f, longestRun = 150;
// The braking the taxi is counted on for, m/s^2: less than it manages.
constexpr float braking = 7;

Vector3 rowOf(const Matrix4& m, int32_t i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// A run heading east from `at` whose centre stops west of endX.
struct StraightRun {
    std::string name, place;
    Vector2 at;
    float groundHeight = 0;
    float endX = 0;
};

// The run on the stretch: its ends half the taxi's length and the margin in from the
// stretch's, on the line moved by offset in z.
StraightRun runOn(const std::string& name, const std::string& place, const Stretch& stretch,
                  float offset, float groundHeight, float halfLength) {
    const float west = stretch.west.x + halfLength + margin;
    const float east = std::min(stretch.eastX() - halfLength - margin, west + longestRun);
    return {name, place, {west, stretch.west.y + offset}, groundHeight, east};
}

std::string placeName(const char* what, const Stretch& stretch) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at z %.1f, x %.1f to %.1f", what, stretch.west.y,
                  stretch.west.x, stretch.eastX());
    return text;
}

// The taxi set down heading east at the run's start; the throttle until braking
// from there stops it before the end, then the brake until it stands.
PlayResult straightRun(ScriptedPlay& play, const StraightRun& run, float roadHeight) {
    Car& taxi = *play.car();
    ::Transform placed;
    placed.setRotationY(std::atan2(1.0f, 0.0f));
    placed.translation = {run.at.x, roadHeight + run.groundHeight, run.at.y};
    placed.flags |= ::Transform::Translated;
    taxi.setTransform(placed);
    if (CarCamera* camera = Traffic::trafficCamera()) camera->freshlyBound = true;
    Level::live()->updateLod(placed.translation, true);
    play.frames(60);
    const Vector3 from = taxi.getTransform().translation;
    float worstTurn = 0, worstOff = 0;
    const auto report = [&](const char* when) {
        const ::Transform& t = taxi.getTransform();
        const Vector3 forward = rowOf(t.toMatrix4(), 2);
        const float turned = std::atan2(-forward.z, forward.x) / degrees;
        const float off = t.translation.z - from.z;
        worstTurn = std::max(worstTurn, std::fabs(turned));
        worstOff = std::max(worstOff, std::fabs(off));
        if (!when) return;
        std::printf("%s at the %s: turned %.2f degrees, %.2f m off the line, %.1f m on\n",
                    run.name.c_str(), when, turned, off, t.translation.x - from.x);
        std::fflush(stdout);
        shot(run.name + "-" + when);
    };
    report("start");
    const float middle = (from.x + run.endX) / 2;
    bool middleShot = false;
    // The speed over the last 0.1 s: a frame may run no physics step, or two.
    std::deque<float> recent = {from.x};
    float x = from.x, speed = 0;
    const auto step = [&] {
        play.frames(1);
        x = taxi.getTransform().translation.x;
        recent.push_back(x);
        if (recent.size() > 7) recent.pop_front();
        speed = (x - recent.front()) * 60 / float(recent.size() - 1);
        report(nullptr);
    };
    play.hold("carThrottle", true);
    for (int32_t frame = 0; frame < 60 * 30; ++frame) {
        step();
        if (!middleShot && x >= middle) report("middle"), middleShot = true;
        if (run.endX - x <= speed * speed / (2 * braking) + speed / 10) break;
    }
    play.hold("carThrottle", false);
    play.hold("carBrake", true);
    for (int32_t frame = 0; frame < 60 * 10 && speed > 0.1f; ++frame) {
        step();
        if (!middleShot && x >= middle) report("middle"), middleShot = true;
    }
    play.hold("carBrake", false);
    if (!middleShot) report("middle");
    report("end");
    std::printf("%s: %s; %.1f m run, at most %.2f degrees turned and %.2f m off the line, "
                "stopped %.1f m before the stretch's end\n",
                run.name.c_str(), run.place.c_str(), x - from.x, worstTurn, worstOff,
                run.endX - x);
    std::fflush(stdout);
    return PlayResult::done();
}

// The six runs: three beside walls, two up kerbs of different streets, one along a kerb.
std::vector<StraightRun> straightRuns(const Builder::CityPlan& plan, const Extents& bounds) {
    const float halfWidth = bounds.halfExtents.x, halfLength = bounds.halfExtents.z;
    const float kerbHeight = Builder::CityPlan::kerbHeight;
    std::vector<StraightRun> runs;
    // 1 m from the wall, a band a metre wider each side than the taxi clear of props.
    const std::vector<Stretch> walls =
        clearStretches(plan, southWalls(plan), -1 - halfWidth, halfWidth + 1, 0);
    for (size_t i = 0; i < std::min<size_t>(3, walls.size()); ++i)
        runs.push_back(runOn("wall" + std::to_string(i + 1), placeName("wall", walls[i]),
                             walls[i], 0, kerbHeight, halfLength));
    // Away from the crossings, the band as the kerb run's line limit in the tests.
    const std::vector<Stretch> kerbs = kerbsAlongX(plan);
    const std::vector<Stretch> clearKerbs = clearStretches(
        plan, kerbs, 0, halfWidth + 1 + margin, Builder::CityPlan::streetWidth);
    std::vector<float> streetsUsed;
    for (const Stretch& kerb : clearKerbs) {
        const auto sameStreet = [&](float z) {
            return std::fabs(z - kerb.west.y) <= Builder::CityPlan::streetWidth;
        };
        if (streetsUsed.size() == 2 ||
            std::any_of(streetsUsed.begin(), streetsUsed.end(), sameStreet))
            continue;
        streetsUsed.push_back(kerb.west.y);
        runs.push_back(runOn("kerb" + std::to_string(streetsUsed.size()),
                             placeName("kerb", kerb), kerb, 0, kerbHeight, halfLength));
    }
    // On the road of the south ring's outer kerb, the taxi's side 5 cm from its face.
    const Builder::CityStreet& ring = southmostStreet(plan);
    const float ringKerb = ring.from.y - ring.width / 2;
    const auto outer = std::find_if(kerbs.begin(), kerbs.end(), [&](const Stretch& kerb) {
        return kerb.west.y == ringKerb && kerb.roadSide > 0;
    });
    if (outer != kerbs.end()) {
        Stretch road = *outer;
        road.west.x += Builder::CityPlan::streetWidth;
        road.length -= 2 * Builder::CityPlan::streetWidth;
        runs.push_back(runOn("road", placeName("road beside the kerb", road), road,
                             halfWidth + 0.05f, 0, halfLength));
    }
    return runs;
}

PlayResult playStraight(ScriptedPlay& play) {
    if (PlayResult started = play.startNewGame(0, true); !started) return started;
    if (PlayResult driving = play.playLevel(); !driving) return driving;
    if (!play.car()) return PlayResult::failed("no car, " + play.where());
    const float road = play.car()->getTransform().translation.y;
    quietStreet();
    const std::vector<StraightRun> runs =
        straightRuns(Builder::CityPlan::chosen(), play.car()->getBounds());
    if (runs.size() != 6)
        return PlayResult::failed("found " + std::to_string(runs.size()) + " of the six runs");
    for (const StraightRun& run : runs)
        if (PlayResult ran = straightRun(play, run, road); !ran) return ran;
    return PlayResult::done();
}

}  // namespace

int main() { return playOnWindow("straight_shots", playStraight); }

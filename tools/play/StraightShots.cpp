// The taxi driven with no steering key in the real game on its window, for
// screenshots: a new game with the intro skipped, then the taxi set on the
// pavement of the longest building front along a street, 1 m from the wall, and
// on the south ring's outer kerb with one side up on the pavement; each time
// the throttle is held for 6 s. It prints "shot NAME" at the start and every 2
// s, with the degrees the taxi turned and the metres it left its line, for a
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
#include <numbers>
#include <string>

namespace {

constexpr float degrees = std::numbers::pi_v<float> / 180;

Vector3 rowOf(const Matrix4& m, int32_t i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// The taxi set down heading east at the ground point, then the throttle for 6
// s.
PlayResult straightRun(ScriptedPlay& play, const std::string& name, const Vector2& at,
                       float groundHeight, float roadHeight) {
    Car& taxi = *play.car();
    ::Transform placed;
    placed.setRotationY(std::atan2(1.0f, 0.0f));
    placed.translation = {at.x, roadHeight + groundHeight, at.y};
    placed.flags |= ::Transform::Translated;
    taxi.setTransform(placed);
    if (CarCamera* camera = Traffic::trafficCamera()) camera->freshlyBound = true;
    Level::live()->updateLod(placed.translation, true);
    play.frames(60);
    const Vector3 from = taxi.getTransform().translation;
    for (int32_t second = 0; second <= 6; second += 2) {
        const ::Transform& t = taxi.getTransform();
        const Vector3 forward = rowOf(t.toMatrix4(), 2);
        std::printf("%s after %d s: turned %.2f degrees, %.2f m off the line, %.1f m on\n",
                    name.c_str(), second, std::atan2(-forward.z, forward.x) / degrees,
                    t.translation.z - from.z, t.translation.x - from.x);
        std::fflush(stdout);
        shot(name + "-" + std::to_string(second) + "s");
        play.hold("carThrottle", true);
        if (second < 6) play.frames(120);
    }
    play.hold("carThrottle", false);
    play.hold("carHandBrake", true);
    play.frames(120);
    play.hold("carHandBrake", false);
    return PlayResult::done();
}

PlayResult playStraight(ScriptedPlay& play) {
    if (PlayResult started = play.startNewGame(0, true); !started) return started;
    if (PlayResult driving = play.playLevel(); !driving) return driving;
    if (!play.car()) return PlayResult::failed("no car, " + play.where());
    const float road = play.car()->getTransform().translation.y;
    quietStreet();
    const float halfWidth = play.car()->getBounds().halfExtents.x;
    float length = 0;
    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    const Vector2 wall = longestSouthWall(plan, length);
    if (PlayResult ran = straightRun(play, "wall", {wall.x + 2, wall.y - 1 - halfWidth},
                                     Builder::CityPlan::kerbHeight, road);
        !ran)
        return ran;
    // One side up the ring's outer kerb, where no prop stands in the way.
    const Builder::CityStreet& ring = southmostStreet(plan);
    const float kerb = ring.from.y - ring.width / 2;
    float clear = 0;
    const float west = longestClearStretch(plan, kerb, halfWidth + 1.5f,
                                           ring.from.x + 3 * ring.width,
                                           std::max(ring.from.x, ring.to.x) - 3 * ring.width, clear);
    return straightRun(play, "kerb", {west + play.car()->getBounds().halfExtents.z + 0.5f, kerb},
                       Builder::CityPlan::kerbHeight, road);
}

}  // namespace

int main() { return playOnWindow("straight_shots", playStraight); }

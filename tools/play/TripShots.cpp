// A passenger's trip in the real game on its window, for screenshots: a new game with the intro
// skipped, the drive to the pedestrian ahead of the start, its briefing accepted, its sitting in
// and boarding, the ride to its place (30 m before it and beside it), the payment and the results
// closed. At each of these moments it prints "shot NAME" and holds the last frame on the window
// for two seconds, for a grabber outside (tools/trip_shots.sh); the sitting in, the boarding and
// the passenger standing after the payment are shot in every camera mode, as "NAME-MODE". Run
// from the game folder; "--seed N" draws the order from N, unless given from one that leads down
// the start's street. The same three moments are also shot by the free camera standing beside the
// car's right front door and looking at the passenger, as "NAME-door". Exit status 0 when the trip
// ran to its end, 1 when a step failed, 2 for bad arguments.
#include "app/GameLoop.h"
#include "builder/CityPlan.h"
#include "builder/SamplePedestrians.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "game/Character.h"
#include "game/CharacterState.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"
#include "tools/play/ScriptedPlay.h"
#include "tools/play/SunlitPlaces.h"
#include "tools/play/WindowedPlay.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficCamera.h"

#include <cstdio>
#include <functional>
#include <cstring>

namespace {

// A shot in each mode the camera key leads through, from the follow mode and back to it.
PlayResult shotsInEveryView(ScriptedPlay& play, const std::string& name) {
    for (size_t i = 0; i < std::size(sunlitViews); ++i) {
        if (i > 0)
            if (PlayResult pressed = play.press("cameraMode"); !pressed) return pressed;
        play.frames(2);
        shot(name + "-" + sunlitViews[i].name);
    }
    const PlayResult pressed = play.press("cameraMode");
    play.frames();
    const CarCamera* camera = Traffic::trafficCamera();
    if (camera && camera->mode != CarCamera::Follow)
        return PlayResult::failed("the camera key did not lead back to the follow mode");
    return pressed;
}

// A shot by the free camera set down beside the car's right front door, out and ahead of where a
// passenger stands to board, at a standing man's eye height, looking at the passenger; then the
// follow camera again.
PlayResult shotFromTheDoor(ScriptedPlay& play, const Character& passenger,
                           const std::string& name) {
    CarCamera* camera = Traffic::trafficCamera();
    Car* car = play.car();
    if (!camera || !car) return PlayResult::failed("no camera or no car, " + play.where());
    const Vector3 door = car->getBoardingPoint().translation;
    const ::Transform& placed = car->getTransform();
    const Vector3 out =
        Vector3{door.x - placed.translation.x, 0, door.z - placed.translation.z}.normalized();
    const Vector3 ahead = placed.matrix.row(2);
    const Vector3 eye = door + out * 3.5f + Vector3{ahead.x, 0, ahead.z} * 2 + Vector3{0, 1.6f, 0};
    const Vector3 chest = passenger.position() + Vector3{0, 1, 0};
    camera->matrix = Builder::looking(eye, chest - eye).toMatrix4();
    camera->angles = CarCamera::decompose(camera->matrix);
    camera->mode = CarCamera::Free;
    play.frames(2);
    shot(name + "-door");
    camera->startFollowing();
    play.frames();
    return PlayResult::done();
}

// The trip's steps; the first that fails ends it.
PlayResult playTrip(ScriptedPlay& play, unsigned seed) {
    if (PlayResult started = play.startNewGame(0, true); !started) return started;
    if (PlayResult driving = play.playLevel(); !driving) return driving;
    Car* car = play.car();
    if (!car) return PlayResult::failed("no car, " + play.where());
    const Vector3 standing = Builder::pedestrianAheadOfStart(Builder::CityPlan::chosen());
    const Vector3 start = car->getTransform().translation;
    // The traffic stands still until the order is taken.
    play.drawOrdersFrom(seed);
    if (PlayResult stopped = play.driveTo({{standing.x, start.z}}); !stopped) return stopped;
    const auto briefing = [] { return GameProcess::instance().briefingPending; };
    if (PlayResult offered = play.runUntil(briefing, 5, "the briefing"); !offered) return offered;
    // The first order of a kind explains it first; the briefing is behind.
    if (play.state() == TaskBriefing) {
        shot("explanation");
        play.press("menuEnter");
        play.frames(1);
    }
    shot("briefing");
    Character* passenger = PlayerStats::instance().hailer;
    if (!passenger) return PlayResult::failed("no pedestrian hails, " + play.where());
    const Order order = passenger->getOrder();
    play.press("menuEnter");
    play.frames(2);
    if (AIBubble* traffic = AIBubble::instance()) traffic->active = true;
    // Halfway through sitting in.
    const auto sittingIn = [&] { return passenger->state == CharacterStates::table()[SitIn]; };
    if (PlayResult sat = play.runUntil(sittingIn, 10, "the sitting in"); !sat) return sat;
    play.frames(60);
    if (PlayResult shots = shotsInEveryView(play, "sittingIn"); !shots) return shots;
    if (PlayResult door = shotFromTheDoor(play, *passenger, "sittingIn"); !door) return door;
    if (PlayResult boarded =
            play.runUntil([&] { return RideState::rider() == passenger; }, 10, "the boarding");
        !boarded)
        return boarded;
    play.frames(30);
    if (PlayResult shots = shotsInEveryView(play, "boarding"); !shots) return shots;
    if (PlayResult door = shotFromTheDoor(play, *passenger, "boarding"); !door) return door;
    // The place's column as it comes into sight, and beside it.
    const std::function<void(double)> pump = play.afterFrame;
    bool approached = false;
    play.afterFrame = [&](double milliseconds) {
        if (pump) pump(milliseconds);
        const Vector3 at = play.car() ? play.car()->getTransform().translation : order.position;
        const float away = Vector2{at.x - order.position.x, at.z - order.position.z}.length();
        if (!approached && away < 30) {
            approached = true;
            shot("approach");
        }
    };
    const PlayResult arrived = play.driveToOrder(order, 120);
    play.afterFrame = pump;
    if (!arrived) return arrived;
    shot("arrived");
    if (PlayResult paid = play.runUntil([&] { return play.state() == Results; }, 5, "the payment");
        !paid)
        return paid;
    shot("payment");
    play.press("menuEnter");
    // The passenger out of the car, standing.
    const auto out = [&] { return passenger->state == CharacterStates::table()[Standing]; };
    if (PlayResult stood = play.runUntil(out, 5, "the passenger standing"); !stood) return stood;
    play.frames(30);
    if (PlayResult shots = shotsInEveryView(play, "after"); !shots) return shots;
    return shotFromTheDoor(play, *passenger, "after");
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seed = 3083712347;
    if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
        const std::optional<int64_t> value = parseFrameCount(argv[2]);
        if (!value) {
            std::fprintf(stderr, "trip_shots: \"%s\" is no seed\n", argv[2]);
            return 2;
        }
        seed = unsigned(*value);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: trip_shots [--seed N]\n");
        return 2;
    }
    return playOnWindow("trip_shots", [seed](ScriptedPlay& play) { return playTrip(play, seed); });
}

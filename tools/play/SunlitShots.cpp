// The seven places where a view may wash out, in every camera mode, in the real game on its window,
// for screenshots: a new game with the intro skipped, the traffic and the pedestrians stopped,
// then the taxi set down at each place of the sunlit-view test and left 3 s for the exposure to
// settle; then for each camera mode in turn, reached by the camera key, 3 s more, a line with how
// far the taxi went from where it was set down, and a line "shot PLACE-CAMERA" for a grabber
// outside (tools/play_shots.sh sunlit_shots). Run from the game folder. Exit status 0 when every
// step ran, 1 when one failed.
#include "builder/CityPlan.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "game/Level.h"
#include "tools/play/QuietStreet.h"
#include "tools/play/ScriptedPlay.h"
#include "tools/play/SunlitPlaces.h"
#include "tools/play/WindowedPlay.h"
#include "traffic/TrafficCamera.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Three seconds: the exposure settles within a few of its time constants, the longest of which
// is 0.4 s, and the car on its wheels.
constexpr int32_t settlingFrames = 180;

// The taxi set down at the place behind a fresh follow camera, then every camera mode in turn,
// and the camera key once more back to the follow mode.
PlayResult viewsAt(ScriptedPlay& play, CarCamera& camera, const SunlitPlace& place) {
    const ::Transform placed = place.carPlacement(Builder::CityPlan::chosen());
    play.car()->setTransform(placed);
    camera.freshlyBound = true;
    Level::live()->updateLod(placed.translation, true);
    for (size_t i = 0; i < std::size(sunlitViews); ++i) {
        const SunlitView& view = sunlitViews[i];
        if (i > 0)
            if (PlayResult pressed = play.press("cameraMode"); !pressed) return pressed;
        play.frames(settlingFrames);
        if (camera.mode != view.mode)
            return PlayResult::failed(std::string(place.name) + ": the camera key led to mode " +
                                      std::to_string(camera.mode) + ", not " + view.name);
        const Vector3 at = play.car()->getTransform().translation;
        std::printf("%s-%s: the taxi %.2f m on from where it was set down, %.2f m up\n",
                    place.name, view.name, std::hypot(at.x - placed.translation.x,
                                                      at.z - placed.translation.z),
                    at.y);
        std::fflush(stdout);
        shot(std::string(place.name) + "-" + view.name);
    }
    const PlayResult pressed = play.press("cameraMode");
    play.frames();
    return pressed;
}

PlayResult playSunlit(ScriptedPlay& play) {
    if (PlayResult started = play.startNewGame(0, true); !started) return started;
    if (PlayResult driving = play.playLevel(); !driving) return driving;
    if (!play.car()) return PlayResult::failed("no car, " + play.where());
    CarCamera* camera = Traffic::trafficCamera();
    if (!camera) return PlayResult::failed("no car camera, " + play.where());
    quietStreet();
    for (const SunlitPlace& place : sunlitPlaces) {
        if (camera->mode != CarCamera::Follow)
            return PlayResult::failed(std::string("not the follow camera at ") + place.name);
        if (PlayResult viewed = viewsAt(play, *camera, place); !viewed) return viewed;
    }
    return PlayResult::done();
}

}  // namespace

int main() { return playOnWindow("sunlit_shots", playSunlit); }

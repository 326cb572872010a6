// The city's traffic in the real game on its window, for screenshots: a new game with the intro
// skipped, the car parked at the start, then a tour round the city along its lanes with the
// traffic running, the car stopping behind the cars ahead and at red signals. It prints
// "shot NAME" every ten seconds, whenever a police car comes on screen within 40 m of the camera
// and again when it comes within 20 m, holding that frame for two seconds for a grabber outside
// (tools/traffic_shots.sh); at the end, how long police cars were on screen. Run from the game
// folder; "--park S" and "--drive S" give the seconds parked and driving (60 and 180). Exit
// status 0 when the run went to its end, 1 when a step failed, 2 for bad arguments.
#include "app/GameLoop.h"
#include "builder/CityPlan.h"
#include "car/CarCamera.h"
#include "tools/play/ScriptedPlay.h"
#include "tools/play/WindowedPlay.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficCamera.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Ambient cars are drawn within this of the camera, a police car is told apart within the nearer
// and shown in full detail within the nearest.
constexpr float drawnWithin = 160, recognisedWithin = 40, detailedWithin = 20;
constexpr float shotEvery = 10;
// A police car that comes back on screen after this long is counted as a new sighting.
constexpr float sightingGap = 5;

// The nearest police car on the screen, metres from the camera; a large value for none.
float nearestPoliceOnScreen() {
    const AIBubble* traffic = AIBubble::instance();
    const CarCamera* camera = Traffic::trafficCamera();
    if (!traffic || !camera) return 1e9f;
    const auto row = [&](int32_t i) {
        return Vector3{camera->matrix.m[i][0], camera->matrix.m[i][1], camera->matrix.m[i][2]};
    };
    // The camera's field of view spans the screen's width.
    const float halfWidth = std::tan(camera->fov / 2);
    float nearest = 1e9f;
    for (const Traffic::TrafficAgent& agent : traffic->agents.agents) {
        if (!agent.special) continue;
        const Vector3 toCar = agent.position - row(3);
        const float depth = toCar.dot(row(2));
        if (depth <= 0 || std::fabs(toCar.dot(row(0))) > depth * halfWidth) continue;
        nearest = std::min(nearest, toCar.length());
    }
    return nearest;
}

// What the run saw, frame by frame: the shots it asks for and the time police cars were on
// screen.
struct Watch {
    void frame() {
        if (!phase) return;
        const float now = float(frames) * ScriptedPlay::frameTime;
        ++frames;
        const float nearest = nearestPoliceOnScreen();
        if (nearest < drawnWithin) drawnTime += ScriptedPlay::frameTime;
        if (nearest < recognisedWithin) {
            recognisedTime += ScriptedPlay::frameTime;
            if (now - lastRecognised > sightingGap) {
                ++sightings;
                detailShown = false;
                shot("police-" + stamp(now));
            } else if (nearest < detailedWithin && !detailShown) {
                detailShown = true;
                shot("police-" + stamp(now) + "-near");
            }
            lastRecognised = now;
        } else if (now >= nextShot) {
            shot(phase + ("-" + stamp(now)));
        }
        if (now >= nextShot) nextShot += shotEvery;
    }

    static std::string stamp(float seconds) {
        std::array<char, 16> text{};
        std::snprintf(text.data(), text.size(), "%04d", int32_t(seconds));
        return text.data();
    }

    // "parked" or "drive"; none before the driving starts.
    const char* phase = nullptr;
    int64_t frames = 0;
    float nextShot = 0;
    float lastRecognised = -1e9f;
    // Whether the sighting's police car has been shot in full detail.
    bool detailShown = false;
    float drawnTime = 0, recognisedTime = 0;
    int32_t sightings = 0;
};

// The tour's corners: a lane point near each in turn, round the middle of the city.
std::array<Vector2, 4> tourCorners() {
    const Builder::GroundRect& bounds = Builder::CityPlan::chosen().bounds;
    const Vector2 centre = bounds.centre();
    const Vector2 quarter{(bounds.maxX - bounds.minX) / 4, (bounds.maxZ - bounds.minZ) / 4};
    return {centre + Vector2{-quarter.x, -quarter.y}, centre + Vector2{quarter.x, -quarter.y},
            centre + Vector2{quarter.x, quarter.y}, centre + Vector2{-quarter.x, quarter.y}};
}

PlayResult playTraffic(ScriptedPlay& play, Watch& watch, float parkSeconds, float driveSeconds) {
    if (PlayResult started = play.startNewGame(0, true); !started) return started;
    if (PlayResult driving = play.playLevel(); !driving) return driving;
    watch.phase = "parked";
    play.frames(int32_t(parkSeconds / ScriptedPlay::frameTime));
    watch.phase = "drive";
    play.keepsTraffic = true;
    const int64_t end = watch.frames + int64_t(driveSeconds / ScriptedPlay::frameTime);
    constexpr float cornerReach = 40, legSeconds = 90;
    for (size_t leg = 0; watch.frames < end; ++leg) {
        const Vector2 corner = tourCorners()[leg % 4];
        const std::vector<Vector2> route = play.laneRoute(corner, cornerReach);
        if (route.empty()) return PlayResult::failed("no lane leads to the tour's next corner");
        const float left = float(end - watch.frames) * ScriptedPlay::frameTime;
        // A leg that runs out of time still leaves the car somewhere in the city to go on from.
        if (PlayResult reached = play.driveTo(route, std::min(legSeconds, left)); !reached)
            std::fprintf(stderr, "traffic_shots: %s\n", reached.why().c_str());
    }
    return PlayResult::done();
}

bool readSeconds(const char* text, float& seconds) {
    const std::optional<int64_t> value = parseFrameCount(text);
    if (!value) return false;
    seconds = float(*value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    float parkSeconds = 60, driveSeconds = 180;
    for (int32_t i = 1; i < argc; i += 2) {
        float* target = std::strcmp(argv[i], "--park") == 0    ? &parkSeconds
                        : std::strcmp(argv[i], "--drive") == 0 ? &driveSeconds
                                                               : nullptr;
        if (!target || i + 1 >= argc) {
            std::fprintf(stderr, "usage: traffic_shots [--park S] [--drive S]\n");
            return 2;
        }
        if (!readSeconds(argv[i + 1], *target)) {
            std::fprintf(stderr, "traffic_shots: \"%s\" is no number of seconds\n", argv[i + 1]);
            return 2;
        }
    }
    Watch watch;
    const auto tour = [&](ScriptedPlay& play) {
        const PlayResult run = playTraffic(play, watch, parkSeconds, driveSeconds);
        std::printf("police on screen: within %g m %.1f s, within %g m %.1f s in %d sightings, "
                    "of %.1f s\n",
                    drawnWithin, watch.drawnTime, recognisedWithin, watch.recognisedTime,
                    watch.sightings, float(watch.frames) * ScriptedPlay::frameTime);
        return run;
    };
    return playOnWindow("traffic_shots", tour, [&watch] { watch.frame(); });
}

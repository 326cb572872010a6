// Three rides of the real game on its window, played in real time as a new player plays: each
// frame moves the game on by the wall-clock time since the last, the steering keys are held
// 0.2-1 s at a time (SteeringHand), the throttle and brake are keys too, the camera is the follow
// camera, and the way to each order's place runs along the lanes with the traffic running,
// stopping behind its cars and at red lights. The nearest pedestrian who may hail is driven to
// for each ride; an order whose place lies within 80 m is turned down. On the legs between rides
// the taxi goes on through red lights until it has crossed two stop lines on red, and after the
// rides it drives on until it has, so that the red-light caption is seen where it should be.
// It prints per ride the order, its place, the time allowed and taken, whether it was paid and the
// contacts of the taxi's body; per stop line crossed, the light and whether the caption came; and
// the frames per second. "shot NAME" is printed every 2 s of wall time and at each contact, stop
// line on red, drop-off and payment, without holding the frame (tools/realtime_rides.sh grabs
// them). Run from the game folder; "--trace FILE" writes every frame of the drive to FILE. Exit
// status 0 when the three rides ran to their end, 1 when a step failed, 2 for bad arguments.
#include "builder/CityPlan.h"
#include "car/Car.h"
#include "car/CarModel.h"
#include "core/base/Utf8.h"
#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/CharacterState.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/ObjManager.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"
#include "tools/play/RideWatch.h"
#include "tools/play/ScriptedPlay.h"
#include "tools/play/WindowedPlay.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t rides = 3, redRunsWanted = 2;
constexpr float nearestOrder = 80;  // m
constexpr double shotEvery = 2;  // s of wall time

using WallClock = std::chrono::steady_clock;

// Where the order sends the taxi first: its one place, or the first of its group.
Vector3 firstPlaceOf(const Order& order) {
    return order.places.empty() ? order.position : order.places.front().position;
}

struct RideRecord {
    std::string place;
    std::string kind;
    float allowed = 0, taken = 0;  // s
    bool paid = false;
    int32_t money = 0;  // roubles earned
    std::array<int32_t, BodyContacts::kinds> contacts{};
};

class RealtimeRides {
public:
    // With a trace, every frame of the drive is written to it: time, frame time, place, heading,
    // speed and the keys held.
    RealtimeRides(ScriptedPlay& play, std::FILE* trace)
        : play_(play), contacts_(new BodyContacts(play)), trace_(trace) {}

    PlayResult run() {
        // The menus by frames of 1/60 s, as their time limits are counted; the city in real time.
        if (PlayResult started = play_.startNewGame(0, true); !started) return started;
        play_.realTime = true;
        play_.steersByHolds = true;
        play_.keepsTraffic = true;
        if (PlayResult driving = play_.playLevel(); !driving) return driving;
        if (!play_.car()) return PlayResult::failed("no car, " + play_.where());
        watch();
        PlayResult result = PlayResult::done();
        for (int32_t ride = 1; ride <= rides && result; ++ride) result = takeRide(ride);
        for (int32_t tries = 0; result && redRuns() < redRunsWanted && tries < 4; ++tries)
            result = driveOnThroughReds();
        contacts_->stop();
        play_.afterFrame = pump_;
        play_.afterPress = nullptr;
        report();
        return result;
    }

private:
    // The watches hear every frame from now on.
    void watch() {
        contacts_->listen(*play_.car());
        contacts_->onContact = [&](const BodyContacts::Contact& contact) {
            std::printf("%8.1f s contact %s (%s) at %.1f km/h%s\n", play_.playedSeconds,
                        BodyContacts::nameOf(contact.kind), contact.what.c_str(), speedKmh(),
                        lastPress().c_str());
            if (contact.kind != BodyContacts::ground)
                pendingShots_.push_back(stage_ + "_contact_" + BodyContacts::nameOf(contact.kind) +
                                        std::to_string(++contactShots_));
        };
        crossings_.onCrossing = [&](const CrossingWatch::Crossing& crossing) {
            std::printf("%8.1f s stop line %s crossed at %.1f km/h on %s%s, touched on %s%s\n",
                        crossing.time, crossing.line.c_str(), crossing.speed,
                        crossing.light.c_str(), crossing.red ? " (red to the rules)" : "",
                        crossing.lightAtTouch.c_str(),
                        crossing.redAtTouch ? " (red to the rules)" : "");
            if (crossing.red || crossing.redAtTouch || crossing.light != "green")
                pendingShots_.push_back(stage_ + "_cross_" + crossing.light.substr(0, 3) +
                                        std::to_string(crossings_.crossings.size()));
        };
        crossings_.onCaption = [&](double time) {
            std::printf("%8.1f s caption \"проезд на красный свет\"\n", time);
            pendingShots_.push_back(stage_ + "_caption" +
                                    std::to_string(crossings_.captions.size()));
        };
        crossings_.onFine = [&](double time) {
            std::printf("%8.1f s fine for \"проезд на красный свет\"\n", time);
            pendingShots_.push_back(stage_ + "_fine" + std::to_string(crossings_.fines.size()));
        };
        play_.afterPress = [&](const SteeringHand::Press& press) {
            press_ = press;
            std::printf("%8.1f s %s held %.2f s over %d frames at %.1f km/h: heading %+.1f deg\n",
                        play_.playedSeconds, press.side < 0 ? "Left" : "Right", press.held,
                        press.frames, press.startSpeed * 3.6f,
                        degrees(press.endHeading - press.startHeading));
        };
        const std::function<void(double)> pump = play_.afterFrame;
        pump_ = pump;
        started_ = WallClock::now();
        framesAtStart_ = play_.frameCount;
        nextShot_ = 0;
        play_.afterFrame = [this, pump](double milliseconds) {
            if (pump) pump(milliseconds);
            crossings_.afterFrame(play_);
            if (trace_) traceFrame();
            const double wall = wallSeconds();
            if (wall >= nextShot_) {
                char name[32];
                std::snprintf(name, sizeof name, "t%04d", int(std::lround(wall)));
                snap(name);
                nextShot_ += shotEvery;
            }
            for (const std::string& name : pendingShots_) snap(name);
            pendingShots_.clear();
        };
    }

    PlayResult takeRide(int32_t ride) {
        stage_ = "leg" + std::to_string(ride);
        play_.runsRedLights = ride > 1 && redRuns() < redRunsWanted;
        Character* passenger = nullptr;
        PlayResult hailed = findPassenger(passenger);
        play_.runsRedLights = false;
        if (!hailed) return hailed;
        stage_ = "ride" + std::to_string(ride);
        RideRecord record;
        const Order order = passenger->getOrder();
        record.place = Base::utf8FromUtf16(order.name);
        for (const Place& place : order.places) record.place += " " + Base::utf8FromUtf16(place.name);
        record.kind = order.kind == Order::AnyPlace    ? "any place"
                      : order.kind == Order::AllPlaces ? "all places"
                                                       : "one place";
        if (order.condition == Order::KeepRules) record.kind += ", keep the rules";
        record.allowed = passenger->allowedSeconds();
        const int32_t money = PlayerStats::instance().money;
        const double accepted = play_.playedSeconds;
        const auto before = contacts_->counts;
        std::printf("%8.1f s ride %d: %s (%s), %.0f s allowed\n", accepted, ride,
                    record.place.c_str(), record.kind.c_str(), record.allowed);
        play_.press("menuEnter");
        play_.frames(2);
        if (PlayResult boarded = play_.runUntil(
                [&] { return RideState::rider() == passenger; }, 20, "the boarding");
            !boarded)
            return boarded;
        const Vector3 place = firstPlaceOf(order);
        PlayResult arrived = findLane({place.x, place.z});
        if (arrived) arrived = play_.driveToOrder(order, std::max(record.allowed, 300.0f));
        if (arrived) {
            snap(stage_ + "_dropoff");
            arrived = play_.runUntil([&] { return play_.state() == Results; }, 15, "the payment");
        }
        record.taken = float(play_.playedSeconds - accepted);
        record.money = PlayerStats::instance().money - money;
        record.paid = record.money > 0;
        for (int32_t kind = 0; kind < BodyContacts::kinds; ++kind)
            record.contacts[size_t(kind)] = contacts_->counts[size_t(kind)] - before[size_t(kind)];
        records_.push_back(record);
        if (!arrived) return arrived;
        // The results window is drawn from the frame after the one that brings it.
        play_.frames(2);
        snap(stage_ + "_results");
        play_.press("menuEnter");
        play_.frames(2);
        return PlayResult::done();
    }

    // A car whose way along the lanes starts only at a lane piece a few metres ahead of it, aligned
    // with it, may stand where none is: it rolls on a few metres at a time until one is.
    PlayResult findLane(const Vector2& target) {
        for (int32_t tries = 0; tries < 6; ++tries) {
            if (!play_.laneRoute(target, 25).empty()) return PlayResult::done();
            const ::Transform& place = play_.car()->getTransform();
            const Vector3 ahead = place.translation + place.matrix.row(2) * 6;
            std::printf("%8.1f s no lane leads on from here: 6 m on\n", play_.playedSeconds);
            if (PlayResult rolled = play_.driveTo({{ahead.x, ahead.z}}, 15); !rolled) return rolled;
        }
        return PlayResult::failed("no lane leads on from here, " + play_.where());
    }

    // Drives beside the nearest pedestrians who may hail, in turn, until one offers an order;
    // its briefing is then up.
    PlayResult findPassenger(Character*& passenger) {
        std::vector<Character*> tried;
        for (int32_t attempt = 0; attempt < 8; ++attempt) {
            Character* nearest = nearestHailable(tried);
            if (!nearest) break;
            tried.push_back(nearest);
            const Vector3 at = nearest->position();
            std::printf("%8.1f s to the pedestrian at (%.0f, %.0f)\n", play_.playedSeconds, at.x,
                        at.z);
            PlayResult reached = findLane({at.x, at.z});
            if (reached) reached = play_.driveTo(wayTo(at), 180);
            if (!reached) std::printf("%s\n", reached.why().c_str());
            const auto offered = [] { return GameProcess::instance().briefingPending; };
            if (!play_.runUntil(offered, 8, "the briefing")) continue;
            // The first order of a kind explains it first; the briefing is behind.
            if (play_.state() == TaskBriefing) {
                play_.press("menuEnter");
                play_.frames(1);
            }
            passenger = PlayerStats::instance().hailer;
            if (!passenger) continue;
            // A place within sight of the taxi may lie where no lane's way ends beside it: the
            // player turns such an order down.
            const Order order = passenger->getOrder();
            const Vector3 place = firstPlaceOf(order);
            const Vector3 taxi = play_.car()->getTransform().translation;
            if (std::hypot(place.x - taxi.x, place.z - taxi.z) > nearestOrder)
                return PlayResult::done();
            std::printf("%8.1f s order to %s turned down: it lies within %.0f m\n",
                        play_.playedSeconds, Base::utf8FromUtf16(order.name).c_str(), nearestOrder);
            play_.press("menuESC");
            play_.frames(2);
            passenger = nullptr;
        }
        return PlayResult::failed("no pedestrian offered an order, " + play_.where());
    }

    // Straight on to level with a pedestrian a little ahead by the street the taxi is on; else
    // along the lanes to level with him, moved towards him by at most a lane and no nearer than
    // 7 m (he offers his order within 10 m), so that the taxi stays on the road.
    std::vector<Vector2> wayTo(const Vector3& pedestrian) const {
        const ::Transform& place = play_.car()->getTransform();
        const Vector3 forward = place.matrix.row(2);
        const Vector2 from{place.translation.x, place.translation.z};
        const Vector2 heading = Vector2{forward.x, forward.z} *
                                (1 / std::max(Vector2{forward.x, forward.z}.length(), 1e-6f));
        const Vector2 offset = Vector2{pedestrian.x, pedestrian.z} - from;
        const float along = offset.dot(heading);
        const float aside = std::fabs(offset.x * heading.y - offset.y * heading.x);
        if (along > 12 && along < 60 && aside < 10) return {from + heading * along};
        // A lane's width at most, and 7 m from him at the nearest.
        return play_.wayBeside({pedestrian.x, pedestrian.z}, 7, 3.5f);
    }

    // The nearest standing pedestrian, not yet tried, who may hail the taxi.
    Character* nearestHailable(const std::vector<Character*>& tried) const {
        auto* objects = dynamic_cast<ObjManager*>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))).get());
        const Vector3 from = play_.car()->getTransform().translation;
        Character* nearest = nullptr;
        float best = 0;
        for (const Base::RCRef<HEntity>& handle : objects ? objects->objects
                                                          : std::vector<Base::RCRef<HEntity>>{}) {
            auto* pedestrian = dynamic_cast<Character*>(handle->entity());
            if (!pedestrian || pedestrian->stateTimer >= 0 ||
                std::find(tried.begin(), tried.end(), pedestrian) != tried.end() ||
                pedestrian->state != CharacterStates::table()[Standing])
                continue;
            const Vector3 offset = pedestrian->position() - from;
            const float distance = std::hypot(offset.x, offset.z);
            // Nearer than the start of a turn, a pedestrian is behind or beside the taxi.
            if (distance < 12) continue;
            if (!nearest || distance < best) {
                nearest = pedestrian;
                best = distance;
            }
        }
        return nearest;
    }

    // On through red lights to a lane point 300 m ahead.
    PlayResult driveOnThroughReds() {
        stage_ = "redrun";
        const ::Transform& place = play_.car()->getTransform();
        const Vector3 ahead = place.translation + place.matrix.row(2) * 300;
        play_.runsRedLights = true;
        const PlayResult driven = play_.driveTo(play_.laneRoute({ahead.x, ahead.z}, 40), 120);
        play_.runsRedLights = false;
        if (!driven) std::printf("%s\n", driven.why().c_str());
        return PlayResult::done();
    }

    int32_t redRuns() const {
        return int32_t(std::count_if(crossings_.crossings.begin(), crossings_.crossings.end(),
                                     [](const CrossingWatch::Crossing& c) { return c.redAtTouch; }));
    }

    void report() const {
        const double wall = wallSeconds();
        const int64_t frames = play_.frameCount - framesAtStart_;
        std::printf("\nframes %lld in %.1f s of wall time: %.2f frames/s\n", (long long)frames,
                    wall, wall > 0 ? double(frames) / wall : 0.0);
        std::printf("\nride | place | kind | allowed s | taken s | paid | roubles | wall | kerb | "
                    "prop | ground | traffic\n");
        for (size_t i = 0; i < records_.size(); ++i) {
            const RideRecord& r = records_[i];
            std::printf("%zu | %s | %s | %.0f | %.0f | %s | %d | %d | %d | %d | %d | %d\n", i + 1,
                        r.place.c_str(), r.kind.c_str(), r.allowed, r.taken,
                        r.paid ? "yes" : "no", r.money, r.contacts[BodyContacts::wall],
                        r.contacts[BodyContacts::kerb], r.contacts[BodyContacts::prop],
                        r.contacts[BodyContacts::ground], r.contacts[BodyContacts::traffic]);
        }
        std::printf("all of the drive: wall %d, kerb %d, prop %d, ground %d, traffic %d\n",
                    contacts_->counts[BodyContacts::wall], contacts_->counts[BodyContacts::kerb],
                    contacts_->counts[BodyContacts::prop], contacts_->counts[BodyContacts::ground],
                    contacts_->counts[BodyContacts::traffic]);
        std::printf("\ncrossing | time s | stop line | km/h | light at first touch | red to the "
                    "rules | light as the centre crosses | red to the rules | caption | fine\n");
        for (size_t i = 0; i < crossings_.crossings.size(); ++i) {
            const CrossingWatch::Crossing& c = crossings_.crossings[i];
            std::printf("%zu | %.1f | %s | %.0f | %s | %s | %s | %s | %s | %s\n", i + 1, c.time,
                        c.line.c_str(), c.speed, c.lightAtTouch.c_str(),
                        c.redAtTouch ? "yes" : "no", c.light.c_str(), c.red ? "yes" : "no",
                        c.captioned ? "yes" : "no", c.fined ? "yes" : "no");
        }
        std::printf("captions: %zu, red-light fines: %zu\n", crossings_.captions.size(),
                    crossings_.fines.size());
    }

    void traceFrame() const {
        Car* car = play_.car();
        if (!car) return;
        const ::Transform& place = car->getTransform();
        const Vector3 forward = place.matrix.row(2);
        std::fprintf(trace_, "%.3f\t%.3f\t%.2f\t%.2f\t%.1f\t%.1f\t%s%s%s%s\t%s\n",
                     play_.playedSeconds, play_.lastFrameSeconds(), place.translation.x,
                     place.translation.z, std::atan2(forward.x, forward.z) * 180 / float(M_PI),
                     speedKmh(), play_.held("carLeft") ? "L" : "", play_.held("carRight") ? "R" : "",
                     play_.held("carThrottle") ? "T" : "", play_.held("carBrake") ? "B" : "",
                     stage_.c_str());
    }

    double wallSeconds() const {
        return std::chrono::duration<double>(WallClock::now() - started_).count();
    }
    float speedKmh() const {
        Car* car = play_.car();
        return car && car->model ? car->model->driveLine.roadSpeed() * 3.6f : 0;
    }
    std::string lastPress() const {
        if (press_.side == 0) return "";
        char text[96];
        std::snprintf(text, sizeof text, "; last press %s %.2f s at %.1f km/h",
                      press_.side < 0 ? "Left" : "Right", press_.held, press_.startSpeed * 3.6f);
        return text;
    }
    static float degrees(float radians) {
        return std::remainder(radians, 2 * float(M_PI)) * 180 / float(M_PI);
    }

    ScriptedPlay& play_;
    Base::RCRef<BodyContacts> contacts_;
    CrossingWatch crossings_;
    std::vector<RideRecord> records_;
    std::vector<std::string> pendingShots_;
    std::string stage_ = "start";
    SteeringHand::Press press_;
    std::function<void(double)> pump_;
    std::FILE* trace_;
    int32_t contactShots_ = 0;
    WallClock::time_point started_;
    int64_t framesAtStart_ = 0;
    double nextShot_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::FILE* trace = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--trace") == 0) {
        trace = std::fopen(argv[2], "w");
        if (!trace) {
            std::fprintf(stderr, "realtime_rides: cannot write \"%s\"\n", argv[2]);
            return 2;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: realtime_rides [--trace FILE]\n");
        return 2;
    }
    const int status = playOnWindow("realtime_rides", [trace](ScriptedPlay& play) {
        RealtimeRides rides(play, trace);
        return rides.run();
    });
    if (trace) std::fclose(trace);
    return status;
}

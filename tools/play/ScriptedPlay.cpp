#include "tools/play/ScriptedPlay.h"

#include "app/Application.h"
#include "app/InputBindings.h"
#include "car/Car.h"
#include "core/base/GroundPlane.h"
#include "core/base/Random.h"
#include "core/res/Settings.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/Place.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"
#include "tools/play/FrameClock.h"
#include "tools/play/LaneRoute.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "ui/BaseComponent.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <list>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

enum class HeldUp { no, byCar, byRed };

// Whether a driven ambient car or, unless it runs red lights, a red signal's stop stands in the
// lane ahead of a car at position heading along forward (a unit vector) at that speed, near enough
// that the car should stop; or, when it yields, a moving car crosses or turns across its way there.
HeldUp heldUpAhead(const Vector2& position, const Vector2& forward, float speed, bool runsRed,
                   bool yields) {
    const AIBubble* traffic = AIBubble::instance();
    if (!traffic) return HeldUp::no;
    // Room to stop from the speed at the driver's braking, and a car's length to spare; a lane is
    // about 3 m wide.
    const float reach = 8 + speed * speed / 6, halfLane = 1.5f;
    const auto inLane = [&](float x, float z, float halfWidth) {
        const Vector2 offset = Vector2{x, z} - position;
        const float along = offset.dot(forward);
        const float aside = std::fabs(offset.x * forward.y - offset.y * forward.x);
        return along > 0 && along < reach && aside < halfWidth;
    };
    // Across the way: two lanes either side, heading 30-150 degrees off the car's.
    constexpr float crossingHalfWidth = 6, crossingCosine = 0.87f;
    const auto crossing = [&](const Traffic::TrafficAgent& agent) {
        const float across = std::fabs(std::sin(agent.heading) * forward.x +
                                       std::cos(agent.heading) * forward.y);
        return agent.speed > 0.5f && !agent.waiting && across < crossingCosine &&
               inLane(agent.splineX, agent.splineZ, crossingHalfWidth);
    };
    // A crashed car never moves again: the driver pushes past it as past any obstacle.
    for (const Traffic::TrafficAgent& agent : traffic->agents.agents)
        if (!agent.crashed &&
            (inLane(agent.splineX, agent.splineZ, halfLane) || (yields && crossing(agent))))
            return HeldUp::byCar;
    for (const Traffic::GraphNode& node : traffic->graph.nodes)
        if (!runsRed && !node.open && inLane(node.x, node.z, halfLane)) return HeldUp::byRed;
    return HeldUp::no;
}

// The speed at which a car at position heading along forward (a unit vector) can go on and still
// slow, at that braking, to the turning speed by the first waypoint from next on whose way leads
// off its heading by a corner's angle; a player slows before a corner he sees coming. Looks as far
// as the stop from cruising takes.
float cornerSpeed(const std::vector<Vector2>& waypoints, size_t next, const Vector2& position,
                  const Vector2& forward, float turning, float braking, float reach) {
    constexpr float cornerAngle = 0.3f;  // rad
    float along = 0;
    Vector2 from = position;
    for (size_t k = next; k + 1 < waypoints.size() && along < reach; ++k) {
        along += (waypoints[k] - from).length();
        from = waypoints[k];
        const Vector2 way = waypoints[k + 1] - waypoints[k];
        const float length = way.length();
        if (length < 1e-3f) continue;
        if (way.dot(forward) / length < std::cos(cornerAngle))
            return std::sqrt(turning * turning + 2 * braking * along);
    }
    return std::numeric_limits<float>::max();
}

}  // namespace

Game& ScriptedPlay::game() const {
    return *Game::instance();
}

Car* ScriptedPlay::car() const {
    return game().getCar().get();
}

int32_t ScriptedPlay::state() const {
    return game().state;
}

std::string ScriptedPlay::screen() const {
    GameInterface* interface = game().gameInterface.get();
    if (!interface) return "-";
    for (const auto& [name, root] : interface->screens())
        if (root && root == interface->gui().root()) return name;
    return "-";
}

std::string ScriptedPlay::where() const {
    std::ostringstream text;
    text << "at frame " << frameCount << " in state " << state() << " on the screen \""
         << screen() << "\"";
    return text.str();
}

void ScriptedPlay::frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // On the wall clock a movie's frames are paced as the screen's would be, so that
        // however fast the frames run a movie ends within its frames.
        const int32_t shown = state();
        if (clock_)
            clock_->advance();
        else if (!realTime && (shown == LogoMovie || shown == AboutMovie || shown == IntroMovie))
            std::this_thread::sleep_until(start + std::chrono::duration<float>(frameTime));
        lastFrameSeconds_ = realTime ? timer_.next() : frameTime;
        application_.update(lastFrameSeconds_);
        playedSeconds += lastFrameSeconds_;
        ++frameCount;
        if (afterFrame)
            afterFrame(std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now() - start)
                           .count());
    }
}

int32_t ScriptedPlay::keyOf(const std::string& action) const {
    for (const KeyAction& binding : readInputBindings(Settings::instance()).keyActions)
        if (binding.name == action && !binding.codes.empty()) return binding.codes.front();
    return -1;
}

PlayResult ScriptedPlay::press(const std::string& action) {
    const int32_t key = keyOf(action);
    if (key < 0) return PlayResult::failed("no key is bound to \"" + action + "\"");
    application_.inputMap().onKeyDown(key);
    return PlayResult::done();
}

PlayResult ScriptedPlay::hold(const std::string& action, bool down) {
    const int32_t key = keyOf(action);
    if (key < 0) return PlayResult::failed("no key is bound to \"" + action + "\"");
    if (down)
        keysDown_.insert(key);
    else
        keysDown_.erase(key);
    return PlayResult::done();
}

bool ScriptedPlay::held(const std::string& action) const {
    return keysDown_.count(keyOf(action)) > 0;
}

GUI::BaseComponent* ScriptedPlay::component(const std::string& screen,
                                            const std::string& path) const {
    GameInterface* interface = game().gameInterface.get();
    if (!interface || !interface->screens().count(screen)) return nullptr;
    GUI::BaseComponent* found = interface->screens().at(screen);
    std::istringstream names(path);
    for (std::string name; found && std::getline(names, name, '/');)
        found = found->findChild(name.c_str());
    return found;
}

PlayResult ScriptedPlay::click(const std::string& screen, const std::string& path) {
    if (this->screen() != screen)
        return PlayResult::failed("the screen \"" + screen + "\" is not up, " + where());
    GUI::BaseComponent* target = component(screen, path);
    if (!target) return PlayResult::failed("no \"" + path + "\" in \"" + screen + "\"");
    return click(target);
}

PlayResult ScriptedPlay::click(GUI::BaseComponent* target) {
    if (!target) return PlayResult::failed("nothing to click, " + where());
    for (GUI::BaseComponent* shown = target; shown; shown = shown->parent())
        if (!shown->isVisible())
            return PlayResult::failed("\"" + std::string(target->name()) + "\" is hidden, " +
                                      where());
    const GUI::BaseComponent::Point corner = target->getAbsolutePosition();
    const float scale = target->getAbsoluteScale();
    InputMap& input = application_.inputMap();
    input.onMouseMove(int32_t(corner.x + target->width() * scale / 2),
                      int32_t(corner.y + target->height() * scale / 2));
    input.onKeyDown(1);
    input.onMouseUp(1);
    frames(1);
    return PlayResult::done();
}

PlayResult ScriptedPlay::runUntil(const std::function<bool()>& condition, float seconds,
                                  const std::string& what) {
    const auto limit = int64_t(std::ceil(seconds / frameTime));
    const double started = playedSeconds;
    for (int64_t i = 0; realTime ? playedSeconds - started <= seconds : i <= limit; ++i) {
        if (condition()) return PlayResult::done();
        frames(1);
    }
    std::ostringstream text;
    text << what << " did not come within " << seconds << " s, " << where();
    return PlayResult::failed(text.str());
}

PlayResult ScriptedPlay::driveTo(const std::vector<Vector2>& waypoints, float seconds) {
    if (waypoints.empty()) return PlayResult::done();
    const char* const keys[] = {"carThrottle", "carBrake", "carLeft", "carRight", "carHandBrake"};
    for (const char* key : keys)
        if (PlayResult known = hold(key, false); !known) return known;
    // The traffic, which gathers round the player, stands still and its cars go back to their
    // pools, so that none stands in the way; unless the drive keeps it.
    AIBubble* traffic = keepsTraffic ? nullptr : AIBubble::instance();
    const bool trafficWasActive = traffic && traffic->active;
    if (traffic) {
        traffic->active = false;
        const std::list<AIAmbientCar*> driving = traffic->agents.activeCars;
        for (AIAmbientCar* ambient : driving) traffic->agents.ReleaseCar(ambient, false);
    }
    const auto letGo = [&] {
        for (const char* key : keys) hold(key, false);
    };
    const auto release = [&] {
        letGo();
        if (traffic) traffic->active = trafficWasActive;
    };
    // Cruising speed (under the speed limit), the speed through a turn and the braking the stop
    // plans with, in m/s and m/s².
    constexpr float cruise = 14, turning = 4, braking = 3;
    // A player's hand plans the slowing for a corner with margin, as his brake is a key.
    constexpr float cornerBraking = 2;
    // Held up by a car longer than his patience, a player goes on, until he has gained some metres:
    // the traffic can lock itself round the player's car.
    constexpr float patience = 8, impatientFor = 10;
    // A car that gains less than a metre in this time is stuck; it backs away for the second.
    constexpr float stuckTime = 2.5f, backingTime = 1.2f;
    size_t next = 0;
    Vector2 last, progressMark;
    bool known = false;
    float sinceProgress = 0, backing = 0;
    float speed = 0;
    SteeringHand hand;
    float waitedForCar = 0;
    bool impatient = false;
    Vector2 impatientAt;
    const auto limit = int64_t(std::ceil(seconds / frameTime));
    const double started = playedSeconds;
    for (int64_t i = 0; realTime ? playedSeconds - started < seconds : i < limit; ++i) {
        Car* driven = car();
        if (!driven) {
            release();
            return PlayResult::failed("no car to drive, " + where());
        }
        // A filling station on the way opens its window; the driver leaves it without buying,
        // and reads a fine's or a passenger's window to its end.
        if (state() == FuelStation || state() == TrafficFine || state() == PassengerFine ||
            state() == Results || state() == TaskBriefing) {
            letGo();
            press(state() == FuelStation ? "menuESC" : "menuEnter");
            frames(1);
            continue;
        }
        if (state() == InGarage) {
            release();
            return PlayResult::done();
        }
        const ::Transform& place = driven->getTransform();
        const Vector2 position{place.translation.x, place.translation.z};
        const Vector3 forward = place.matrix.row(2);
        // Along the car's heading: below zero it rolls backwards.
        const float step = lastFrameSeconds_;
        speed = known ? (position - last).dot({forward.x, forward.z}) / step : 0;
        last = position;
        if (!known || (position - progressMark).length() > 1) {
            progressMark = position;
            sinceProgress = 0;
        }
        known = true;
        // The car aims at a waypoint further on the faster it goes, which keeps it from weaving
        // between waypoints a few metres apart.
        // A player's hand, which corrects by whole presses, looks further ahead.
        const float lookAhead = steersByHolds ? std::clamp(std::fabs(speed) * 1.0f, 5.0f, 12.0f)
                                              : std::clamp(std::fabs(speed) * 0.7f, 4.0f, 10.0f);
        while (next + 1 < waypoints.size() && (waypoints[next] - position).length() < lookAhead)
            ++next;
        const bool final = next + 1 == waypoints.size();
        const Vector2 toTarget = waypoints[next] - position;
        const float distance = toTarget.length();
        if (final && distance < 1.5f && std::fabs(speed) < 0.2f) {
            release();
            frames(1);
            return PlayResult::done();
        }
        const float heading = std::atan2(forward.x, forward.z);
        const float wanted = std::atan2(toTarget.x, toTarget.y);
        const float turn = wrapAngleDiff(wanted, heading);
        const Vector2 flat{forward.x, forward.z};
        const Vector2 direction = flat * (1 / std::max(flat.length(), 1e-6f));
        HeldUp heldBy = keepsTraffic ? heldUpAhead(position, direction, std::max(speed, 0.0f),
                                                   runsRedLights, steersByHolds)
                                     : HeldUp::no;
        if (steersByHolds) {
            waitedForCar = heldBy == HeldUp::byCar ? waitedForCar + step : 0;
            if (waitedForCar > patience) {
                impatient = true;
                impatientAt = position;
            }
            if (impatient && (position - impatientAt).length() > impatientFor) impatient = false;
            if (impatient && heldBy == HeldUp::byCar) heldBy = HeldUp::no;
        }
        const bool heldUp = heldBy != HeldUp::no;
        // Waiting behind a car or at a red signal is not being stuck.
        if (heldUp) sinceProgress = 0;
        sinceProgress += step;
        if (sinceProgress > stuckTime && !(final && distance < 1.5f)) {
            backing = backingTime;
            sinceProgress = 0;
        }
        if (backing > 0) {
            // The brake held at a standstill selects reverse and then drives backwards; the
            // wheels turned the other way point the nose at the waypoint.
            backing -= step;
            hold("carThrottle", false);
            hold("carHandBrake", false);
            hold("carBrake", true);
            hold("carRight", turn < 0);
            hold("carLeft", turn > 0);
            frames(1);
            continue;
        }
        // Slow for a sharp turn and for the stop at the end.
        float target = std::fabs(turn) > 0.35f ? turning : cruise;
        if (final)
            target = std::min(target, std::sqrt(2 * braking * std::max(distance - 1.0f, 0.0f)));
        // A player's hand turns the car slower than a script: he slows before the corner.
        if (steersByHolds)
            target = std::min(target, cornerSpeed(waypoints, next, position, direction, turning,
                                                  cornerBraking, cruise * cruise / braking));
        if (heldUp) target = 0;
        int32_t side = turn > 0.05f ? 1 : turn < -0.05f ? -1 : 0;
        if (steersByHolds) {
            side = hand.steer(turn, step, speed, heading);
            if (hand.ended && afterPress) afterPress(hand.last);
        }
        hold("carRight", side > 0);
        hold("carLeft", side < 0);
        // Rolling backwards, the throttle stops the car and selects forward. The foot brake near
        // a standstill would select reverse: the hand brake stops the last metre per second.
        hold("carThrottle", speed < 0 || speed < target - 0.5f);
        hold("carBrake", speed > target + 0.5f && speed > 1);
        hold("carHandBrake", speed > target + 0.5f && speed <= 1);
        frames(1);
    }
    release();
    std::ostringstream text;
    text << "the car did not reach (" << waypoints.back().x << ", " << waypoints.back().y
         << ") within " << seconds << " s: at (" << last.x << ", " << last.y << ") at " << speed
         << " m/s, short of waypoint " << next + 1 << " of " << waypoints.size() << ", "
         << where();
    return PlayResult::failed(text.str());
}

PlayResult ScriptedPlay::backUp(float metres, float seconds) {
    Car* driven = car();
    if (!driven) return PlayResult::failed("no car to back up, " + where());
    const Vector3 start = driven->getTransform().translation;
    const auto backed = [&] { return (car()->getTransform().translation - start).length(); };
    hold("carBrake", true);
    PlayResult moved = runUntil([&] { return !car() || backed() >= metres; }, seconds,
                                "backing up the car");
    hold("carBrake", false);
    if (!moved) return moved;
    // In reverse the throttle brakes; at a standstill it selects forward again.
    hold("carThrottle", true);
    Vector3 last = car()->getTransform().translation;
    frames(1);
    PlayResult stopped = runUntil(
        [&] {
            if (!car()) return true;
            const Vector3 now = car()->getTransform().translation;
            const float speed = (now - last).length() / frameTime;
            last = now;
            return speed < 0.2f;
        },
        seconds, "the car standing after backing up");
    hold("carThrottle", false);
    return stopped;
}

std::vector<Vector2> ScriptedPlay::laneRoute(const Vector2& target, float reach) const {
    const AIBubble* traffic = AIBubble::instance();
    Car* driven = car();
    if (!traffic || !driven) return {};
    const ::Transform& place = driven->getTransform();
    const Vector3 forward = place.matrix.row(2);
    const Vector2 flat{forward.x, forward.z};
    const Vector2 entrance{DrivingRules::garageEntrance.x, DrivingRules::garageEntrance.z};
    return ::laneRoute(traffic->graph, {place.translation.x, place.translation.z},
                       flat * (1 / std::max(flat.length(), 1e-6f)), target, reach, entrance);
}

std::vector<Vector2> ScriptedPlay::wayBeside(const Vector2& place, float nearest,
                                             float farthestMove) const {
    constexpr float laneReach = 25, runIn = 8;
    std::vector<Vector2> route = laneRoute(place, laneReach);
    if (route.size() < 2) return route;
    const Vector2 lane = route.back();
    Vector2 along = lane - route[route.size() - 2];
    along = along * (1 / along.length());
    const Vector2 level = lane + along * (place - lane).dot(along);
    const Vector2 across = place - level;
    const float width = across.length();
    const float move = std::min(width - nearest, farthestMove);
    const Vector2 stop = move > 0 ? level + across * (move / width) : level;
    route.push_back(stop - along * runIn);
    route.push_back(stop);
    return route;
}

PlayResult ScriptedPlay::driveToOrder(const Order& order, float secondsEach) {
    std::vector<Vector2> targets;
    for (const Place& place : order.places) targets.push_back({place.position.x, place.position.z});
    if (targets.empty()) targets.push_back({order.position.x, order.position.z});
    if (order.kind == Order::AnyPlace) targets.resize(1);
    for (const Vector2& target : targets) {
        const std::vector<Vector2> way = wayBeside(target);
        if (way.empty())
            return PlayResult::failed("no lane leads to " + std::to_string(target.x) + ", " +
                                      std::to_string(target.y));
        if (PlayResult arrived = driveTo(way, secondsEach); !arrived) return arrived;
    }
    return PlayResult::done();
}

void ScriptedPlay::drawOrdersFrom(unsigned seed) {
    if (AIBubble* traffic = AIBubble::instance()) traffic->active = false;
    {
        std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
        if (Sound::SoundSystem* sounds = Sound::SoundSystem::instance()) sounds->stopMusic();
    }
    Base::srand(seed);
}

PlayResult ScriptedPlay::startNewGame(int32_t character, bool skipsIntro) {
    if (state() == Startup) frames(1);
    if (state() == LogoMovie) press("menuESC");
    if (PlayResult reached = runUntil([&] { return state() == MainMenu; }, 1, "the menu");
        !reached)
        return reached;
    if (PlayResult clicked = click("main_menu", "3"); !clicked) return clicked;
    GUI::BaseComponent* chosen = nullptr;
    if (GUI::BaseComponent* window = game().windows.newGameWindow)
        for (GUI::BaseComponent* child : window->children())
            if (dynamic_cast<GUI::Button*>(child) && child->tag() == character) chosen = child;
    if (PlayResult clicked = click(chosen); !clicked) return clicked;
    if (skipsIntro && state() == IntroMovie) press("menuESC");
    return runUntil([&] { return state() == InGarage; }, 120, "the garage after the intro");
}

PlayResult ScriptedPlay::playLevel() {
    if (PlayResult clicked = click(game().windows.playButton); !clicked) return clicked;
    return runUntil([&] { return state() == Driving; }, 5, "driving");
}

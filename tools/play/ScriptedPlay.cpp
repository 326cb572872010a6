#include "tools/play/ScriptedPlay.h"

#include "app/Application.h"
#include "app/InputBindings.h"
#include "car/Car.h"
#include "core/base/GroundPlane.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "traffic/AIBubble.h"
#include "ui/BaseComponent.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <chrono>
#include <cmath>
#include <sstream>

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
        application_.update(frameTime);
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
    for (int64_t i = 0; i <= limit; ++i) {
        if (condition()) return PlayResult::done();
        frames(1);
    }
    std::ostringstream text;
    text << what << " did not come within " << seconds << " s, " << where();
    return PlayResult::failed(text.str());
}

PlayResult ScriptedPlay::driveTo(const std::vector<Vector2>& waypoints, float seconds) {
    if (waypoints.empty()) return PlayResult::done();
    const char* const keys[] = {"carThrottle", "carBrake", "carLeft", "carRight"};
    for (const char* key : keys)
        if (PlayResult known = hold(key, false); !known) return known;
    AIBubble* traffic = AIBubble::instance();
    const bool trafficWasActive = traffic && traffic->active;
    if (traffic) traffic->active = false;
    const auto letGo = [&] {
        for (const char* key : keys) hold(key, false);
    };
    const auto release = [&] {
        letGo();
        if (traffic) traffic->active = trafficWasActive;
    };
    // Cruising speed, the speed through a turn and the braking the stop plans with, in m/s and
    // m/s².
    constexpr float cruise = 10, turning = 4, braking = 3;
    size_t next = 0;
    Vector2 last;
    bool known = false;
    const auto limit = int64_t(std::ceil(seconds / frameTime));
    for (int64_t i = 0; i < limit; ++i) {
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
        const float speed = known ? (position - last).length() / frameTime : 0;
        last = position;
        known = true;
        const bool final = next + 1 == waypoints.size();
        Vector2 toTarget = waypoints[next] - position;
        float distance = toTarget.length();
        if (!final && distance < 4) {
            ++next;
            continue;
        }
        if (final && distance < 1.5f && speed < 0.2f) {
            release();
            frames(1);
            return PlayResult::done();
        }
        const Vector3 forward = place.matrix.row(2);
        const float heading = std::atan2(forward.x, forward.z);
        const float wanted = std::atan2(toTarget.x, toTarget.y);
        const float turn = wrapAngleDiff(wanted, heading);
        // Slow for a sharp turn and for the stop at the end.
        float target = std::fabs(turn) > 0.35f ? turning : cruise;
        if (final)
            target = std::min(target, std::sqrt(2 * braking * std::max(distance - 1.0f, 0.0f)));
        hold("carRight", turn > 0.05f);
        hold("carLeft", turn < -0.05f);
        hold("carThrottle", speed < target - 0.5f);
        hold("carBrake", speed > target + 0.5f);
        frames(1);
    }
    release();
    std::ostringstream text;
    text << "the car did not reach (" << waypoints.back().x << ", " << waypoints.back().y
         << ") within " << seconds << " s, " << where();
    return PlayResult::failed(text.str());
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

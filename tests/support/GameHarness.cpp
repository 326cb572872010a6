#include "support/GameHarness.h"

#include "app/InputBindings.h"
#include "builder/CityPlan.h"
#include "car/Car.h"
#include "core/base/GroundPlane.h"
#include "core/base/Random.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficSharedState.h"
#include "ui/BaseComponent.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <queue>
#include <sstream>

namespace {

// A folder of links to the sample's data, with a settings file and a save folder of its own.
std::filesystem::path gameFolder(const TempFolder& into) {
    const std::filesystem::path sample = SAMPLE_GAME_FOLDER;
    for (const char* shared : {"PC", "bin", "sounds", "music", "movies"})
        if (std::filesystem::exists(sample / shared))
            std::filesystem::create_symlink(sample / shared, into / shared);
    std::filesystem::copy_file(sample / "settings.bin", into / "settings.bin");
    std::filesystem::create_directory(into / "save");
    return into / "";
}

}  // namespace

GameHarness::GameHarness(unsigned seed) {
    GameProcess::reset();
    PlayerStats::reset();
    Base::srand(seed);
    sample_ = std::make_unique<SampleGameFolder>(gameFolder(folder_));
    Settings& settings = Settings::instance();
    settings = Settings("settings.bin");
    settings.set("display", "width", {Base::intValue(1024)});
    settings.set("display", "height", {Base::intValue(768)});
    settings.set("sound", "enabled", {Base::intValue(1)});
    TrafficSharedState::instance().nodeFileName = folder_ / "trafficNodes.cfg";
    application_ = std::make_unique<Application>(nullptr, &input_);
}

GameHarness::~GameHarness() {
    application_->terminate();
    application_.reset();
    Settings::instance() = previousSettings_;
    sample_.reset();
    GameProcess::reset();
    PlayerStats::reset();
}

Game& GameHarness::game() const {
    return *Game::instance();
}

Car* GameHarness::car() const {
    return game().getCar().get();
}

int32_t GameHarness::state() const {
    return game().state;
}

std::string GameHarness::screen() const {
    GameInterface* interface = game().gameInterface.get();
    if (!interface) return "-";
    for (const auto& [name, root] : interface->screens())
        if (root && root == interface->gui().root()) return name;
    return "-";
}

void GameHarness::frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        application_->update(frameTime);
        ++frameCount;
    }
}

int32_t GameHarness::keyOf(const std::string& action) const {
    for (const KeyAction& binding : readInputBindings(Settings::instance()).keyActions)
        if (binding.name == action && !binding.codes.empty()) return binding.codes.front();
    ADD_FAILURE() << "no key is bound to \"" << action << "\"";
    return -1;
}

void GameHarness::press(const std::string& action) {
    const int32_t key = keyOf(action);
    if (key >= 0) application_->inputMap().onKeyDown(key);
}

void GameHarness::hold(const std::string& action, bool down) {
    const int32_t key = keyOf(action);
    if (key < 0) return;
    if (down)
        input_.keysDown.insert(key);
    else
        input_.keysDown.erase(key);
}

GUI::BaseComponent* GameHarness::component(const std::string& screen,
                                           const std::string& path) const {
    GameInterface* interface = game().gameInterface.get();
    if (!interface || !interface->screens().count(screen)) return nullptr;
    GUI::BaseComponent* found = interface->screens().at(screen);
    std::istringstream names(path);
    for (std::string name; found && std::getline(names, name, '/');)
        found = found->findChild(name.c_str());
    return found;
}

testing::AssertionResult GameHarness::click(const std::string& screen, const std::string& path) {
    if (this->screen() != screen)
        return testing::AssertionFailure() << "the screen \"" << screen << "\" is not up, "
                                           << where();
    GUI::BaseComponent* target = component(screen, path);
    if (!target)
        return testing::AssertionFailure() << "no \"" << path << "\" in \"" << screen << "\"";
    return click(target);
}

testing::AssertionResult GameHarness::click(GUI::BaseComponent* target) {
    if (!target) return testing::AssertionFailure() << "nothing to click";
    for (GUI::BaseComponent* shown = target; shown; shown = shown->parent())
        if (!shown->isVisible())
            return testing::AssertionFailure()
                   << "\"" << target->name() << "\" is hidden, " << where();
    const GUI::BaseComponent::Point corner = target->getAbsolutePosition();
    const float scale = target->getAbsoluteScale();
    InputMap& input = application_->inputMap();
    input.onMouseMove(int32_t(corner.x + target->width() * scale / 2),
                      int32_t(corner.y + target->height() * scale / 2));
    input.onKeyDown(1);
    input.onMouseUp(1);
    frames(1);
    return testing::AssertionSuccess();
}

std::string GameHarness::where() const {
    std::ostringstream text;
    text << "at frame " << frameCount << " in state " << state() << " on the screen \""
         << screen() << "\"";
    return text.str();
}

testing::AssertionResult GameHarness::runUntil(const std::function<bool()>& condition,
                                               float seconds, const std::string& what) {
    const auto limit = int64_t(std::ceil(seconds / frameTime));
    for (int64_t i = 0; i <= limit; ++i) {
        if (condition()) return testing::AssertionSuccess();
        frames(1);
    }
    return testing::AssertionFailure() << what << " did not come within " << seconds << " s, "
                                       << where();
}

testing::AssertionResult GameHarness::driveTo(const std::vector<Vector2>& waypoints,
                                              float seconds) {
    if (waypoints.empty()) return testing::AssertionSuccess();
    AIBubble* traffic = AIBubble::instance();
    const bool trafficWasActive = traffic && traffic->active;
    if (traffic) traffic->active = false;
    const char* const keys[] = {"carThrottle", "carBrake", "carLeft", "carRight"};
    const auto release = [&] {
        for (const char* key : keys) hold(key, false);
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
            return testing::AssertionFailure() << "no car to drive, " << where();
        }
        // A filling station on the way opens its window; the driver leaves it without buying.
        if (state() == FuelStation) {
            release();
            press("menuESC");
            frames(1);
            continue;
        }
        // A fine for a red light run on the way is read and closed.
        if (state() == TrafficFine) {
            release();
            press("menuEnter");
            frames(1);
            continue;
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
            if (traffic) traffic->active = trafficWasActive;
            return testing::AssertionSuccess();
        }
        const Vector3 forward = place.matrix.row(2);
        const float heading = std::atan2(forward.x, forward.z);
        const float wanted = std::atan2(toTarget.x, toTarget.y);
        const float turn = wrapAngleDiff(wanted, heading);
        // Slow for a sharp turn and for the stop at the end.
        float target = std::fabs(turn) > 0.35f ? turning : cruise;
        if (final) target = std::min(target, std::sqrt(2 * braking * std::max(distance - 1.0f, 0.0f)));
        hold("carRight", turn > 0.05f);
        hold("carLeft", turn < -0.05f);
        hold("carThrottle", speed < target - 0.5f);
        hold("carBrake", speed > target + 0.5f);
        frames(1);
    }
    release();
    if (traffic) traffic->active = trafficWasActive;
    return testing::AssertionFailure() << "the car did not reach (" << waypoints.back().x << ", "
                                       << waypoints.back().y << ") within " << seconds << " s, "
                                       << where();
}

testing::AssertionResult GameHarness::startNewGame(int32_t character) {
    if (state() == Startup) frames(1);
    if (state() == LogoMovie) press("menuESC");
    if (auto reached = runUntil([&] { return state() == MainMenu; }, 1, "the menu"); !reached)
        return reached;
    if (auto clicked = click("main_menu", "3"); !clicked) return clicked;
    GUI::BaseComponent* chosen = nullptr;
    if (GUI::BaseComponent* window = game().windows.newGameWindow)
        for (GUI::BaseComponent* child : window->children())
            if (dynamic_cast<GUI::Button*>(child) && child->tag() == character) chosen = child;
    if (auto clicked = click(chosen); !clicked) return clicked;
    return runUntil([&] { return state() == InGarage; }, 120, "the garage after the intro");
}

testing::AssertionResult GameHarness::playLevel() {
    if (auto clicked = click(game().windows.playButton); !clicked) return clicked;
    return runUntil([&] { return state() == Driving; }, 5, "driving");
}

std::vector<Vector2> GameHarness::laneRoute(const Vector2& target, float reach) const {
    using Traffic::GraphNode;
    const AIBubble* traffic = AIBubble::instance();
    Car* driven = car();
    if (!traffic || !driven) return {};
    const ::Transform& place = driven->getTransform();
    const Vector2 start{place.translation.x, place.translation.z};
    const Vector3 forward = place.matrix.row(2);
    const Vector2 flat{forward.x, forward.z};
    const Vector2 heading = flat * (1 / std::max(flat.length(), 1e-6f));
    const auto at = [](const GraphNode* node) { return Vector2{node->x, node->z}; };
    const Vector2 garageEntrance{Builder::CityPlan::garageEntrance.x,
                                 Builder::CityPlan::garageEntrance.z};
    constexpr float garageClearance = 4;
    const bool toGarage = (target - garageEntrance).length() < garageClearance;

    // A step of the search: a node and the node it was reached from, which decides the turns on.
    using Step = std::pair<const GraphNode*, const GraphNode*>;
    std::map<Step, float> known;
    std::map<Step, Step> cameFrom;
    using Queued = std::pair<float, Step>;
    std::priority_queue<Queued, std::vector<Queued>, std::greater<>> open;
    // The first steps: lane pieces that run near the car, ahead of it and its way.
    constexpr float nearCar = 8;
    for (const GraphNode& node : traffic->graph.nodes)
        for (const Traffic::GraphTurn& turn : node.turns) {
            if (!turn.from || (at(&node) - start).length() > nearCar) continue;
            const Vector2 along = at(&node) - at(turn.from);
            if (along.dot(heading) < 0.9f * along.length()) continue;
            if ((at(&node) - start).dot(heading) < 2) continue;
            const Step first{&node, turn.from};
            const float cost = (at(&node) - start).length();
            if (known.count(first) && known[first] <= cost) continue;
            known[first] = cost;
            open.push({cost, first});
        }
    while (!open.empty()) {
        const auto [cost, step] = open.top();
        open.pop();
        if (cost > known[step]) continue;
        const auto [node, from] = step;
        const bool arrived = (at(node) - target).length() < reach;
        // Passing the garage's entrance would end the drive in the garage.
        if (!arrived && !toGarage && (at(node) - garageEntrance).length() < garageClearance)
            continue;
        if (arrived) {
            std::vector<Vector2> route;
            for (Step back = step;; back = cameFrom.at(back)) {
                route.push_back(at(back.first));
                if (!cameFrom.count(back)) break;
            }
            std::reverse(route.begin(), route.end());
            return route;
        }
        for (const Traffic::GraphTurn& turn : node->turns) {
            if (turn.from != from || !turn.to) continue;
            const Step next{turn.to, node};
            const float total = cost + (at(turn.to) - at(node)).length();
            if (known.count(next) && known[next] <= total) continue;
            known[next] = total;
            cameFrom[next] = step;
            open.push({total, next});
        }
    }
    return {};
}

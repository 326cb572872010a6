#include "support/GameHarness.h"

#include "builder/CityPlan.h"
#include "car/Car.h"
#include "core/base/Random.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficSharedState.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <queue>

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

testing::AssertionResult asserted(const PlayResult& result) {
    if (result) return testing::AssertionSuccess();
    return testing::AssertionFailure() << result.why();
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
    play_ = std::make_unique<ScriptedPlay>(*application_, input_.keysDown);
}

GameHarness::~GameHarness() {
    play_.reset();
    application_->terminate();
    application_.reset();
    Settings::instance() = previousSettings_;
    sample_.reset();
    GameProcess::reset();
    PlayerStats::reset();
}

Game& GameHarness::game() const {
    return play_->game();
}

Car* GameHarness::car() const {
    return play_->car();
}

int32_t GameHarness::state() const {
    return play_->state();
}

std::string GameHarness::screen() const {
    return play_->screen();
}

void GameHarness::frames(int32_t count) {
    play_->frames(count);
}

void GameHarness::press(const std::string& action) {
    EXPECT_TRUE(asserted(play_->press(action)));
}

void GameHarness::hold(const std::string& action, bool down) {
    EXPECT_TRUE(asserted(play_->hold(action, down)));
}

testing::AssertionResult GameHarness::click(const std::string& screen, const std::string& path) {
    return asserted(play_->click(screen, path));
}

testing::AssertionResult GameHarness::click(GUI::BaseComponent* target) {
    return asserted(play_->click(target));
}

testing::AssertionResult GameHarness::runUntil(const std::function<bool()>& condition,
                                               float seconds, const std::string& what) {
    return asserted(play_->runUntil(condition, seconds, what));
}

testing::AssertionResult GameHarness::driveTo(const std::vector<Vector2>& waypoints,
                                              float seconds) {
    return asserted(play_->driveTo(waypoints, seconds));
}

testing::AssertionResult GameHarness::startNewGame(int32_t character) {
    return asserted(play_->startNewGame(character));
}

testing::AssertionResult GameHarness::playLevel() {
    return asserted(play_->playLevel());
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

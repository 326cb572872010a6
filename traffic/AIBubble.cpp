#include "traffic/AIBubble.h"

#include "car/Car.h"
#include "car/CarSharedState.h"
#include "core/base/Errors.h"
#include "core/base/Random.h"
#include "core/entity/EntityHost.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "physics/PhysWorld.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/CityTraffic.h"
#include "traffic/TrafficCamera.h"
#include "traffic/TrafficLightObjects.h"
#include "traffic/TrafficNodeFile.h"
#include "traffic/TrafficSharedState.h"

#include <array>
#include <fstream>

BASE_REGISTER_CLASS(AIBubble, "AIBubble", Entity)

namespace {

// The ambient cars' scenes: the special car first.
const std::array<const char*, 8> carScenes = {
    AIAmbientCar::specialScene, "hatchScn",   "limoScn",     "sedanScn",
    "compactScn",               "offroadScn", "roadsterScn", "microScn"};

}  // namespace

AIBubble::AIBubble() {
    TrafficSharedState::instance().bubble = this;
}

AIBubble::~AIBubble() {
    disable();
    // The agents let go of the cars before the cars go.
    agents.Clear();
    cars.clear();
    TrafficSharedState& shared = TrafficSharedState::instance();
    if (shared.bubble == this) shared.bubble = nullptr;
}

AIBubble* AIBubble::instance() {
    return TrafficSharedState::instance().bubble;
}

void AIBubble::init(aistream& in, const Base::Name& parameter, int32_t) {
    static const Base::Name res("res");
    if (parameter != res) return;
    if (!structure.axes.empty() || !graph.nodes.empty())
        throw Base::Errors::Simple("AIBubble \"res\": the network is built already");
    Traffic::BuildCityTraffic(structure, in);
    graph.Build(structure);
    loadTrafficNodes();
    agents.gates.Build(graph);
    try {
        agents.spawner.Init(structure, graph, agents);
    } catch (const Base::Errors::Unknown& failure) {
        // The roads and lights still serve the game; only no car ever appears on them.
        Base::writeDiagnostic("AIBubble: no ambient traffic: " + failure.message());
    }
    if (!EntityMng::instance()) return;
    for (int32_t i = 0; i < structure.vehicleCount; ++i)
        cars.push_back(HEntity::spawnLike(Base::Name("AIAmbientCar"), this, 1));
    // Made and dropped at once, so that the light's model is loaded before the lights are made.
    HEntity::spawnLike(Base::Name("physTrafficLight"), this, 1);
}

void AIBubble::loadTrafficNodes() {
    const std::string& path = TrafficSharedState::instance().nodeFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Traffic::writeTrafficNodeFile(structure, path);
        return;
    }
    structure.SynchronizeFrom(in);
    graph.SyncPositions();
}

std::vector<HudAgent> AIBubble::hudAgents() const {
    std::vector<HudAgent> seen;
    seen.reserve(agents.agents.size());
    for (const Traffic::TrafficAgent& agent : agents.agents)
        seen.push_back({{agent.position.x, 0, agent.position.z}, agent.speed, agent.special});
    return seen;
}

std::string AIBubble::carSceneName(int32_t d, int32_t n) {
    const int32_t third = n / 3;
    const bool special = third == 0 ? d == 0 : d % third == 0;
    if (special) return carScenes[0];
    return carScenes[size_t(Base::rand() % 7 + 1)];
}

void AIBubble::update(int32_t) {
    bool& made = TrafficSharedState::instance().trafficMade;
    if (made) return;
    made = true;
    buildCars();
    Traffic::CreateTrafficLights(*structure.lights);
}

void AIBubble::buildCars() {
    const int32_t n = int32_t(cars.size());
    for (int32_t d = 0; d < n; ++d) {
        auto car = Base::dynamicRefCast<AIAmbientCar>(HEntity::entityOf(cars[size_t(d)]));
        if (!car) continue;
        car->buildCar(carSceneName(d, n));
        agents.freeCars.push_back(car.get());
    }
}

void AIBubble::enable() {
    joinHostChannel(executeChannelName(), *this, 0);
}

void AIBubble::disable() {
    leaveHostChannel(executeChannelName(), *this);
}

void AIBubble::execute() {
    if (!active || levelLeft) return;
    Traffic::trafficCamera();
    // Without the player's car (garage, menus) the traffic keeps its last centre.
    if (const Base::RCRef<Car>& player = CarSharedState::instance().playerCar) {
        centre = player->getTransform().translation;
        centre.y = 0;
        TrafficSharedState::instance().playerReach = Traffic::reachAlongLength(player->getBounds());
    }
    cameraPos = Traffic::cameraPosition();
    cameraPos.y = 0;
    if (!warmedUp) warmUp();
    if (clearStartPlace) {
        // The traffic has run on while the player was away, or gathered round him while it
        // warmed up: cars may stand in his start place or be queued into it.
        clearStartPlace = false;
        agents.RemoveWithin(centre, startClearance);
    }
    step(PhysWorld::simulatedTime(hostDeltaTime()));
}

void AIBubble::startLevel() {
    active = true;
    levelLeft = false;
    clearStartPlace = true;
}

void AIBubble::leaveLevel() {
    levelLeft = true;
    for (AIAmbientCar* car : agents.activeCars) {
        car->hide(AIAmbientCar::High);
        car->hide(AIAmbientCar::Low);
        car->lod = AIAmbientCar::Hidden;
    }
}

void AIBubble::step(float dt) {
    moveTraffic(dt);
    for (AIAmbientCar* car : agents.activeCars) car->updateCar(cameraPos, centre);
}

void AIBubble::warmUp() {
    warmedUp = true;
    // In the agents' own steps, so that the lights change between them as in frames.
    for (float run = 0; run < warmUpTime; run += Traffic::agentStep)
        moveTraffic(Traffic::agentStep);
}

void AIBubble::moveTraffic(float dt) {
    TrafficSharedState& shared = TrafficSharedState::instance();
    shared.centreX = centre.x;
    shared.centreZ = centre.z;
    structure.Update(dt);
    agents.Update(dt);
}

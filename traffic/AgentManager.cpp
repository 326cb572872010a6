/*
 * Keeps the ambient agents moving and each one paired with a pooled car. Every sub-step lets the
 * spawner run, has the gates gather the agents, then steps the agents one by one and removes those
 * that are finished. SpawnAgent takes a car out of the free or recycled list into the active one,
 * and ReleaseCar puts it back. Cars and the shared crashed lists hold plain pointers to agents,
 * which stay valid because a std::list never moves its elements, so those pointers must be dropped
 * before an agent is erased.
 */
#include "traffic/AgentManager.h"

#include "traffic/AIAmbientCar.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficCamera.h"
#include "traffic/TrafficSharedState.h"

#include <algorithm>

namespace Traffic {

namespace {

// Special cars do not appear this near the camera (squared metres on the ground).
constexpr float specialSpawnDistance2 = 200 * 200;

bool usable(const AIAmbientCar& car) {
    return car.state == AIAmbientCar::Idle || car.isCrashedBehindCamera();
}

AIAmbientCar* firstOrdinary(const std::list<AIAmbientCar*>& cars) {
    const auto found = std::find_if(cars.begin(), cars.end(),
                                    [](const AIAmbientCar* car) { return !car->special; });
    return found == cars.end() ? nullptr : *found;
}

}  // namespace

AgentManager::AgentManager() {
    spawner.searchDepth = 5;
}

AgentManager::~AgentManager() {
    Clear();
}

void AgentManager::Clear() {
    spawner.Reset();
    spawner.grid.clear();
    // The crashed lists outlive the manager: its agents and cars leave them.
    TrafficSharedState& shared = TrafficSharedState::instance();
    // Goes by the agents' addresses, so it has to run before the list is cleared below.
    for (TrafficAgent& agent : agents) shared.crashedAgents.remove(&agent);
    for (AIAmbientCar* car : activeCars) {
        shared.crashedCars.remove(car);
        car->agent = nullptr;
    }
    for (AIAmbientCar* car : recycledCars) shared.crashedCars.remove(car);
    agents.clear();
    freeCars.clear();
    recycledCars.clear();
    activeCars.clear();
}

void AgentManager::ForgetCar(AIAmbientCar* car) {
    if (car->agent) car->agent->car = nullptr;
    car->agent = nullptr;
    freeCars.remove(car);
    recycledCars.remove(car);
    activeCars.remove(car);
}

void AgentManager::Update(float dt) {
    // A frame of 0.2 s runs as steps of 0.08, 0.08 and about 0.04 s.
    forEachSubStep(dt, [this](float step) { subStep(step); });
}

void AgentManager::subStep(float dt) {
    spawner.Tick(dt);
    gates.Gather(agents);
    for (auto agent = agents.begin(); agent != agents.end();) {
        agent->Step(dt, &gates);
        const bool gone = agent->car && agent->car->isCrashedBehindCamera();
        // An agent stays only while it has both a current and a next path, does not ask to despawn
        // and its car is not crashed out of view.
        if (agent->path.next && agent->path.cur && !agent->ShouldDespawn() && !gone) {
            ++agent;
            continue;
        }
        // Taken before the removal, which invalidates the agent's own iterator but no other.
        const auto next = std::next(agent);
        remove(agent, gone);
        agent = next;
    }
}

void AgentManager::RemoveWithin(const Vector3& point, float distance) {
    for (auto agent = agents.begin(); agent != agents.end();) {
        const float dx = agent->position.x - point.x, dz = agent->position.z - point.z;
        const auto next = std::next(agent);
        if (dx * dx + dz * dz < distance * distance) remove(agent, false);
        agent = next;
    }
}

void AgentManager::remove(std::list<TrafficAgent>::iterator agent, bool gone) {
    // The car goes first and the erase comes last, since every step between still needs the agent.
    if (agent->car) ReleaseCar(agent->car, gone);
    TrafficSharedState::instance().crashedAgents.remove(&*agent);
    gates.Forget(*agent);
    agent->occupancy.Leave();
    agents.erase(agent);
}

void AgentManager::ReleaseCar(AIAmbientCar* car, bool gone) {
    car->attachAgent(nullptr);
    activeCars.remove(car);
    (gone ? recycledCars : freeCars).push_back(car);
}

AIAmbientCar* AgentManager::candidateCar(const GraphNode& node) const {
    // Recycled cars are used up before free ones. Only the front car is considered, so a front car
    // that is not usable gives null, except that a special one too near the camera is swapped for
    // the first ordinary car.
    const std::list<AIAmbientCar*>& pool = recycledCars.empty() ? freeCars : recycledCars;
    AIAmbientCar* car = pool.empty() ? nullptr : pool.front();
    if (!car) return nullptr;
    if (usable(*car) && car->special) {
        const Vector3 camera = cameraPosition();
        const float dx = camera.x - node.x, dz = camera.z - node.z;
        // With the camera 120 m and 150 m off along the two axes, 14400 + 22500 = 36900 is below
        // 40000, so the special car is passed over.
        if (trafficCamera() && dx * dx + dz * dz < specialSpawnDistance2) car = firstOrdinary(pool);
    }
    return car && usable(*car) ? car : nullptr;
}

bool AgentManager::SpawnAgent(GraphNode* node) {
    if (!horn) horn = std::make_unique<Horn>();
    AIAmbientCar* car = candidateCar(*node);
    if (!car) return false;
    TrafficAgent agent;
    agent.InitOnNode(node);
    const AgentPath& path = agent.path;
    // Refused before any pool or the horn is touched, so a failed spawn leaves the manager's lists
    // as they were.
    if (path.cur && path.next &&
        (path.cur->count >= 1 || path.next->count >= 1 || !path.next->open))
        return false;
    if (!hornGiven) {
        // One horn for the whole traffic: the first agent sounds it.
        agent.horn = horn.get();
        hornGiven = true;
    }
    // The car must be given the list's copy, because the local agent ends with this call.
    TrafficAgent& added = agents.emplace_back(agent);
    added.car = car;
    // The candidate came from one of the two pools; removing it from the other does nothing.
    freeCars.remove(car);
    recycledCars.remove(car);
    activeCars.push_back(car);
    car->attachAgent(&added);
    return true;
}

}  // namespace Traffic

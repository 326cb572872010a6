#pragma once

#include "traffic/JunctionGates.h"
#include "traffic/TrafficAgent.h"
#include "traffic/ZonalSpawner.h"

#include <list>
#include <memory>

class AIAmbientCar;

namespace Traffic {

// The agents move in fixed steps of this many seconds.
inline constexpr float agentStep = 0.08f;

// Runs dt as fixed sub-steps of agentStep, at most 1 s in all; a remainder below 1e-5 s is
// dropped.
template <class Step>
void forEachSubStep(float dt, Step&& step) {
    dt = std::min(dt, 1.0f);
    while (dt > agentStep) {
        dt -= agentStep;
        step(agentStep);
    }
    if (dt >= 0.00001f) step(dt);
}

// The ambient traffic's agents, the pools of cars they drive and the spawner that makes them.
class AgentManager {
public:
    AgentManager();
    ~AgentManager();
    AgentManager(const AgentManager&) = delete;
    AgentManager& operator=(const AgentManager&) = delete;

    void Update(float dt);
    // A new agent with a pooled car on the node; false when no car is free or the start is taken.
    bool SpawnAgent(GraphNode* node);
    // The car back to a pool, idle and hidden: the recycled one when it crashed out of view.
    void ReleaseCar(AIAmbientCar* car, bool gone);
    // The agents whose cars stand within distance of the point on the ground removed, their cars
    // back to the free pool.
    void RemoveWithin(const Vector3& point, float distance);
    // Every agent and car let go, the spawner emptied.
    void Clear();
    // A car that is going: out of the pools, its agent left without it.
    void ForgetCar(AIAmbientCar* car);

    std::list<TrafficAgent> agents;
    std::list<AIAmbientCar*> freeCars;
    std::list<AIAmbientCar*> recycledCars;
    std::list<AIAmbientCar*> activeCars;
    ZonalSpawner spawner;
    JunctionGates gates;
    std::unique_ptr<Horn> horn;
    bool hornGiven = false;

private:
    void subStep(float dt);
    // The car to drive from node; null when none may.
    AIAmbientCar* candidateCar(const GraphNode& node) const;
    void remove(std::list<TrafficAgent>::iterator agent, bool gone);
};

}  // namespace Traffic

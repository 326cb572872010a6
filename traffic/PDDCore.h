#pragma once

#include "traffic/Checkers.h"
#include "traffic/RuleScene.h"
#include "traffic/RuleTypes.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class Car;

namespace Traffic {
class SemaphorHost;
class Structure;
}  // namespace Traffic

// The traffic-rule core: the player's car tested once a frame against the rule scene's lines and
// signs, each breach logged by its rule id for the game flow to take.
namespace PDDCore {

// A participant as the checkers see it. Distances in metres, speeds in metres per second.
struct Agent {
    std::array<float, 3> extents{};
    // The limit in force: 60 km/h at first, then set by the last speed-limit line touched.
    float maxSpeed = 0;
    float x = 0, z = 0;  // on the ground plane
    float speed = 0;     // never negative
};

class AgentSet;

struct AgentHandle {
    // The agent of the handle's id in its set; null while unassigned or gone.
    Agent* Get() const;

    int32_t id = 0;  // 0 while unassigned; ids start at 1
    AgentSet* set = nullptr;
};

class AgentSet {
public:
    // Gives the handle the lowest free id from 1 on, with a zero-filled agent under it; throws
    // when the handle has an id already.
    void Assingn(AgentHandle& handle);

    std::map<int32_t, Agent> agents;
};

struct ViolationRecord {
    std::string time = "<time>";
    std::string ruleId;
};

class Core {
public:
    static constexpr size_t violationLogLength = 20;

    // Empty tables and scene, no agents, the player unassigned, the six checkers made.
    Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Fills the type tables and enters the player's agent; throws "PDDCore::InitStatics() failed"
    // after a line naming the cause.
    void InitStatics();
    // One rule step of dt seconds for the player's agent: nothing without one.
    void Update(float dt);
    // Newest first; the oldest beyond the log's length are dropped.
    void AddViolation(const ViolationRecord& record);

    // The light controllers the red-light checker asks, in id order: those of the structure a
    // test gave, else those of the traffic bubble's network; null without either.
    const std::map<int32_t, Traffic::SemaphorHost>* lightControllers() const;

    LineTypes lineTypes;
    SignTypes signTypes;
    Scene scene;
    AgentSet agents;
    std::list<ViolationRecord> violations;  // newest first
    AgentHandle player;
    CheckerSet checkers;
    // Set by tests in place of the traffic bubble's network; not owned.
    const Traffic::Structure* controllers = nullptr;
};

// The process's one core, made on first use.
Core& core();
// A fresh core in place of the one there, for tests.
void resetCore();

}  // namespace PDDCore

// Starts the rules: the type tables, the player's agent, the scene "PC\scene.pddscene", the
// checkers reset for it. Throws "PDDInit failed" after a line naming the cause.
void PDDInit();
// The rule step for the player's car: its ground position and speed given to the player's agent,
// then the checkers run. Nothing without a car or before PDDInit.
void updatePddPlayerCar(float dt, Car* car);
// Appends the logged rule ids, newest first, to out, and empties the log.
void drainPddViolations(std::vector<std::string>& out);

/*
 * Holds the process's one rule core and joins it to the game. PDDInit fills the type tables,
 * enters the player's agent, loads the scene and resets the checkers, in that order. From then on
 * updatePddPlayerCar copies the car's place and speed into the agent and runs Core::Update, and
 * breaches handed to AddViolation wait in a short log until drainPddViolations takes them.
 */
#include "traffic/PDDCore.h"

#include "car/Car.h"
#include "car/CarModel.h"
#include "core/base/Errors.h"
#include "traffic/AIBubble.h"
#include "traffic/Structure.h"

#include <memory>

namespace PDDCore {

namespace {

std::unique_ptr<Core>& theCore() {
    // resetCore() replaces what this pointer holds, so a reference taken from core() before a
    // reset must not be used after it.
    static std::unique_ptr<Core> core = std::make_unique<Core>();
    return core;
}

constexpr std::array<float, 3> playerExtents = {1.75f, 1.5f, 1.0f};

}  // namespace

Core& core() {
    return *theCore();
}

void resetCore() {
    theCore() = std::make_unique<Core>();
}

Agent* AgentHandle::Get() const {
    // The agent is looked up by id on each call, so a handle whose agent was erased from the set
    // gives null, not a stale pointer.
    if (!set || id <= 0) return nullptr;
    const auto found = set->agents.find(id);
    return found != set->agents.end() ? &found->second : nullptr;
}

void AgentSet::Assingn(AgentHandle& handle) {
    if (handle.id >= 1) throw Base::Errors::Simple("AgentSet::Assingn() failed: already assigned.");
    handle.set = this;
    // Counts up past the ids in use: with 1, 2 and 4 taken the handle gets 3.
    handle.id = 1;
    while (agents.contains(handle.id)) ++handle.id;
    agents[handle.id] = Agent{};
}

Core::Core() {
    CreateCheckers(checkers);
}

void Core::InitStatics() {
    try {
        if (!lineTypes.Init()) throw Base::Errors::Simple("failed to init line types");
        if (!signTypes.Init()) throw Base::Errors::Simple("failed to init sign types");
        // Throws when the player has an id already, so a second InitStatics() on one core fails
        // until resetCore() makes a new one.
        agents.Assingn(player);
        Agent* agent = player.Get();
        if (!agent) throw Base::Errors::Simple("failed to set player agent");
        *agent = Agent{playerExtents, Checkers::SpeedLimit::limit60, 0, 0, 0};
        Base::writeDiagnostic("PDDCore::Core::InitStatics() complete");
    } catch (const Base::Errors::Unknown& error) {
        Base::writeDiagnostic("Core::InitStatics() failed: " + error.message());
        throw Base::Errors::Simple("PDDCore::InitStatics() failed");
    }
}

void Core::Update(float dt) {
    Agent* agent = player.Get();
    if (!agent) return;
    checkers.TickAll(*agent, dt);
    checkers.CheckAll(*this, *agent, dt);
}

void Core::AddViolation(const ViolationRecord& record) {
    violations.push_front(record);
    while (violations.size() > violationLogLength) violations.pop_back();
}

const std::map<int32_t, Traffic::SemaphorHost>* Core::lightControllers() const {
    if (controllers) return &controllers->hosts;
    const AIBubble* bubble = AIBubble::instance();
    return bubble ? &bubble->structure.hosts : nullptr;
}

}  // namespace PDDCore

void PDDInit() {
    PDDCore::Core& core = PDDCore::core();
    try {
        core.InitStatics();
        core.scene.LoadFile("PC");
        core.checkers.ResetAll(core);
    } catch (const Base::Errors::Unknown& error) {
        Base::Errors::reportAndRethrow("PDDInit", error);
    }
}

void updatePddPlayerCar(float dt, Car* car) {
    PDDCore::Core& core = PDDCore::core();
    PDDCore::Agent* agent = core.player.Get();
    if (!agent || !car || !car->model) return;
    const Vector3& position = car->getTransform().translation;
    agent->x = position.x;
    agent->z = position.z;
    agent->speed = car->model->driveLine.roadSpeed();
    core.Update(dt);
}

void drainPddViolations(std::vector<std::string>& out) {
    std::list<PDDCore::ViolationRecord>& log = PDDCore::core().violations;
    // Records without a rule id are not passed on, but the clear below drops them too.
    for (const PDDCore::ViolationRecord& record : log)
        if (!record.ruleId.empty()) out.push_back(record.ruleId);
    log.clear();
}

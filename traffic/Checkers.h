#pragma once

#include "core/base/Vector2.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The rule checkers: each tests the player's agent against the rule scene once a step and logs
// its rule id on the core for every breach.
namespace PDDCore {

class Core;
struct Agent;
struct LineSegment;
struct Scene;
struct Sign;

class CheckerAbstract {
public:
    virtual ~CheckerAbstract() = default;
    // Runs the checker's timers down by dt seconds.
    virtual void Tick(Agent& agent, float dt) = 0;
    virtual void Check(Core& core, Agent& agent, float dt) = 0;
    // Readies the checker for the core's scene.
    virtual void Reset(Core& core) = 0;
};

namespace Checkers {

// A checker that stays silent for 2 s after each report.
class CoolDownChecker : public CheckerAbstract {
public:
    static constexpr float silence = 2.0f;

    void Tick(Agent& agent, float dt) override;
    void Reset(Core&) override {}

    float cooldown = 0;

protected:
    bool cool() const { return cooldown < 0.0001f; }
    void report(Core& core, const char* ruleId);
};

// Touching a road border.
class Border : public CoolDownChecker {
public:
    void Check(Core& core, Agent& agent, float dt) override;
};

// Touching a speed-limit line sets the limit, at any time; going faster than it is the breach.
class SpeedLimit : public CoolDownChecker {
public:
    // Metres per second.
    static constexpr float limit60 = 16.666668f, limit40 = 11.111112f, limit20 = 5.555556f;

    void Check(Core& core, Agent& agent, float dt) override;
};

// Touching a solid line.
class SolidLine : public CoolDownChecker {
public:
    void Check(Core& core, Agent& agent, float dt) override;
};

// Touching a stop line above 5 m/s, whatever the light shows.
class StopLine : public CoolDownChecker {
public:
    static constexpr float crawlSpeed = 5.0f;

    void Check(Core& core, Agent& agent, float dt) override;
};

// Touching a stop line whose controller is in another phase than the line's: a red light. Each
// touched line can report in the same step. A line the agent stood on while it was green stays
// passable until the agent leaves it, whatever the light does meanwhile, and a line called once
// stays quiet while the agent stands on it; a line the agent's path went over since the last step
// counts as touched, so that a long frame does not carry the car over a red line unseen. Only a
// line across the car's own way counts: a stop line runs from the road's middle to the kerb, and
// the traffic it stops drives to the left of that direction, so the far end of the oncoming way's
// line, on the road's middle, is nothing to a car going the other way.
class Semaphore : public CoolDownChecker {
public:
    void Check(Core& core, Agent& agent, float dt) override;
    void Reset(Core&) override;

private:
    // Whether the car's last move went the way of the traffic the line stops.
    bool acrossOwnWay(const LineSegment& segment) const;

    std::optional<Vector2> lastPlace_;
    std::optional<Vector2> lastMove_;  // the car's last move on the ground
    // Indices of the scene's stop segments touched on green, or called, and not left since.
    std::set<size_t> judged_;
};

// A turn sign's approach touched, then its forbidden exit within 10 s.
class ForbiddenTurns : public CheckerAbstract {
public:
    static constexpr float turnTime = 10.0f;

    struct Watch {
        float elapsed = 0;
        bool armed = false;
        const Sign* sign = nullptr;  // in the core's scene
    };

    void Tick(Agent& agent, float dt) override;
    void Check(Core& core, Agent& agent, float dt) override;
    // One disarmed watch per turn sign of the scene, in scene order.
    void Reset(Core& core) override;

    std::vector<Watch> watches;
};

}  // namespace Checkers

// The six checkers, run in this order: Border, ForbiddenTurns, SpeedLimit, SolidLine, StopLine,
// Semaphore.
class CheckerSet {
public:
    void TickAll(Agent& agent, float dt);
    void CheckAll(Core& core, Agent& agent, float dt);
    void ResetAll(Core& core);

    std::vector<std::unique_ptr<CheckerAbstract>> checkers;
};

// Replaces the set's checkers with the six, fresh.
void CreateCheckers(CheckerSet& set);

// Whether the agent's ground position is closer to the segment than half its largest extent.
bool AgentTouchesLine(const Agent& agent, const LineSegment& segment);
// Whether the agent touches a segment of the scene's chain of that name. A missing chain is
// false, said once per loaded scene; an index outside the segments throws.
bool AgentTouchesChain(const std::string& chainName, Scene& scene, const Agent& agent);

}  // namespace PDDCore

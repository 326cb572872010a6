/*
 * Tests the player's agent against the lines and signs of the rule scene and logs breaches on the
 * core. CreateCheckers fills a set, ResetAll fits it to the scene, and then each step ages the
 * timers with TickAll and tests with CheckAll. Most checkers rest on AgentTouchesLine, which
 * treats the agent as a circle on the ground. ResetAll has to run again whenever the scene's signs
 * change, since the turn watches point into them.
 */
#include "traffic/Checkers.h"

#include "core/base/Errors.h"
#include "core/base/GroundPlane.h"
#include "traffic/PDDCore.h"
#include "traffic/Structure.h"

#include <algorithm>

namespace PDDCore {

namespace {

// The first segment of that type the agent touches, in scene order; null when none.
const LineSegment* firstTouched(const Scene& scene, const Agent& agent, int32_t type) {
    for (const LineSegment& segment : scene.segments)
        if (segment.type == type && AgentTouchesLine(agent, segment)) return &segment;
    return nullptr;
}

bool isTurnSign(const Sign& sign) {
    return sign.type == SignType::noLeftTurn || sign.type == SignType::noRightTurn ||
           sign.type == SignType::noUTurn;
}

// The nearest the path from `from` to `to` comes to the segment.
float pathDistance(const Vector2& from, const Vector2& to, const LineSegment& segment) {
    // The sign tells on which side of u the vector v lies, and zero means that they are parallel.
    const auto cross = [](const Vector2& u, const Vector2& v) { return u.x * v.y - u.y * v.x; };
    const Vector2 path = to - from, line = segment.b - segment.a;
    const float pathLength = path.length(), lineLength = line.length();
    if (pathLength > 0 && lineLength > 0) {
        const float across = cross(path, line);
        if (across != 0) {
            // Both values are fractions of their segment's length, and the two cross where both
            // lie in 0 to 1. A path from (0,0) to (0,4) and a line from (-1,1) to (3,1) give 0.25
            // and 0.25, so the distance is 0.
            const float alongPath = cross(segment.a - from, line) / across;
            const float alongLine = cross(segment.a - from, path) / across;
            if (alongPath >= 0 && alongPath <= 1 && alongLine >= 0 && alongLine <= 1) return 0;
        }
    }
    // Two segments that do not cross are nearest at an end of one of them, so the four ends are
    // enough.
    return std::min({pointSegmentDistance2(from, segment.a, segment.b, lineLength),
                     pointSegmentDistance2(to, segment.a, segment.b, lineLength),
                     pointSegmentDistance2(segment.a, from, to, pathLength),
                     pointSegmentDistance2(segment.b, from, to, pathLength)});
}

// Whether the agent can have driven from `from` to its place in one step of dt: a car put
// elsewhere (a tow, a new drive) has not driven over what lies between.
bool droveFrom(const Vector2& from, const Agent& agent, float dt) {
    constexpr float speedMargin = 1.5f, slowest = 2, slack = 0.5f;  // -, m/s, m
    const float moved = (Vector2{agent.x, agent.z} - from).length();
    // At 10 m/s and a step of 0.1 s the limit is (15 + 2) * 0.1 + 0.5 = 2.2 m; a longer move
    // counts as being put elsewhere.
    return moved <= (agent.speed * speedMargin + slowest) * dt + slack;
}

// Whether a controller that guards the line is in another phase than the line's.
bool redAt(const std::map<int32_t, Traffic::SemaphorHost>& controllers, const std::string& line) {
    // One guarding controller in another phase is enough for red. A line that no controller guards
    // is never red.
    for (const auto& [id, controller] : controllers) {
        const auto guarded = controller.stopLines.find(line);
        if (guarded != controller.stopLines.end() && guarded->second != controller.currentPhase)
            return true;
    }
    return false;
}

}  // namespace

namespace Checkers {

void CoolDownChecker::Tick(Agent&, float dt) {
    cooldown = std::max(cooldown - dt, 0.0f);
}

void CoolDownChecker::report(Core& core, const char* ruleId) {
    core.AddViolation({.ruleId = ruleId});
    cooldown = silence;
}

void Border::Check(Core& core, Agent& agent, float) {
    if (cool() && firstTouched(core.scene, agent, LineType::border)) report(core, "borderLine");
}

void SpeedLimit::Check(Core& core, Agent& agent, float) {
    // Runs before the cooldown is looked at, so the limit follows the lines even while the checker
    // is silent. If several limit lines are touched at once, the last in scene order wins.
    for (const LineSegment& segment : core.scene.segments) {
        if (!AgentTouchesLine(agent, segment)) continue;
        if (segment.type == LineType::speedLimitEnd) agent.maxSpeed = limit60;
        if (segment.type == LineType::speedLimit20) agent.maxSpeed = limit20;
        if (segment.type == LineType::speedLimit40) agent.maxSpeed = limit40;
    }
    if (cool() && agent.speed > agent.maxSpeed) report(core, "speedLimit");
}

void SolidLine::Check(Core& core, Agent& agent, float) {
    if (cool() && firstTouched(core.scene, agent, LineType::solid)) report(core, "solid");
}

void StopLine::Check(Core& core, Agent& agent, float) {
    if (cool() && agent.speed > crawlSpeed && firstTouched(core.scene, agent, LineType::stop))
        report(core, "stopLine");
}

void Semaphore::Check(Core& core, Agent& agent, float dt) {
    const Vector2 place{agent.x, agent.z};
    // After a jump, or on the first check, the path shrinks to the present place, so nothing in
    // between is judged.
    const Vector2 from = lastPlace_ && droveFrom(*lastPlace_, agent, dt) ? *lastPlace_ : place;
    lastPlace_ = place;
    // A standing car keeps its last direction, which acrossOwnWay still needs.
    if (const Vector2 moved = place - from; moved.length() > 0) lastMove_ = moved;
    // Read once before the loop: the first report starts the cooldown, yet other red lines met in
    // this same step must still be reported.
    const bool testing = cool();
    const std::map<int32_t, Traffic::SemaphorHost>* controllers = core.lightControllers();
    // The place and move are recorded above this return, so they are up to date once controllers
    // exist.
    if (!controllers) return;
    const float reach = *std::max_element(agent.extents.begin(), agent.extents.end()) / 2;
    for (size_t i = 0; i < core.scene.segments.size(); ++i) {
        const LineSegment& segment = core.scene.segments[i];
        if (segment.type != LineType::stop) continue;
        const bool touching = AgentTouchesLine(agent, segment);
        // Stood on while green, or already called: the way on from it is no new breach.
        if (judged_.count(i)) {
            if (!touching) judged_.erase(i);
            continue;
        }
        if (!touching && !(pathDistance(from, place, segment) < reach)) continue;
        if (!acrossOwnWay(segment)) continue;
        const bool red = redAt(*controllers, segment.lineName);
        // Left out of judged_ on purpose of the rule: a red line met during the silence can still
        // be reported if the agent is touching it when the silence ends.
        if (red && !testing) continue;
        if (red) report(core, "semaphore");
        // Only a line being stood on is remembered; one passed over completely within the step has
        // no leaving to wait for.
        if (touching) judged_.insert(i);
    }
}

bool Semaphore::acrossOwnWay(const LineSegment& segment) const {
    // For a line from (0,0) to (4,0) the stopped direction is (0,4): a move of (0,1) gives 4 and
    // counts, a move of (0,-1) gives -4 and does not. Without any move yet, no line counts.
    const Vector2 across = segment.b - segment.a;
    const Vector2 stopped{-across.y, across.x};
    return lastMove_ && lastMove_->dot(stopped) > 0;
}

void Semaphore::Reset(Core&) {
    lastPlace_.reset();
    lastMove_.reset();
    judged_.clear();
}

void ForbiddenTurns::Tick(Agent&, float dt) {
    // Only armed watches age, so elapsed is the time since the approach was touched.
    for (Watch& watch : watches)
        if (watch.armed) watch.elapsed += dt;
}

void ForbiddenTurns::Check(Core& core, Agent& agent, float) {
    for (Watch& watch : watches) {
        if (!watch.sign) continue;
        // Arming and reaching the exit are separate branches, so a turn takes at least two checks.
        // An exit after 4 s is a breach, one after 12 s only disarms; while armed, touching the
        // approach again does not restart the time.
        if (!watch.armed) {
            if (!AgentTouchesChain(watch.sign->controllerA, core.scene, agent)) continue;
            watch.armed = true;
            watch.elapsed = 0;
        } else if (AgentTouchesChain(watch.sign->controllerB, core.scene, agent)) {
            // Reaching the exit late only ends the watch.
            if (watch.elapsed < turnTime) core.AddViolation({.ruleId = "3.18.1-2"});
            watch.armed = false;
            watch.elapsed = 0;
        }
    }
}

void ForbiddenTurns::Reset(Core& core) {
    // The watches hold the addresses of the scene's signs, so old ones are dropped before new ones
    // are made.
    watches.clear();
    for (const Sign& sign : core.scene.signs)
        if (isTurnSign(sign)) watches.push_back({0, false, &sign});
}

}  // namespace Checkers

void CheckerSet::TickAll(Agent& agent, float dt) {
    for (const auto& checker : checkers) checker->Tick(agent, dt);
}

void CheckerSet::CheckAll(Core& core, Agent& agent, float dt) {
    for (const auto& checker : checkers) checker->Check(core, agent, dt);
}

void CheckerSet::ResetAll(Core& core) {
    for (const auto& checker : checkers) checker->Reset(core);
}

// The fresh set has no turn watches until ResetAll has run.
void CreateCheckers(CheckerSet& set) {
    set.checkers.clear();
    set.checkers.push_back(std::make_unique<Checkers::Border>());
    set.checkers.push_back(std::make_unique<Checkers::ForbiddenTurns>());
    set.checkers.push_back(std::make_unique<Checkers::SpeedLimit>());
    set.checkers.push_back(std::make_unique<Checkers::SolidLine>());
    set.checkers.push_back(std::make_unique<Checkers::StopLine>());
    set.checkers.push_back(std::make_unique<Checkers::Semaphore>());
}

bool AgentTouchesLine(const Agent& agent, const LineSegment& segment) {
    const float reach = *std::max_element(agent.extents.begin(), agent.extents.end()) / 2;
    const float length = (segment.b - segment.a).length();
    // A largest extent of 4.4 gives a reach of 2.2 in every direction, whichever way the agent
    // faces; a distance of exactly 2.2 is no touch.
    return pointSegmentDistance2({agent.x, agent.z}, segment.a, segment.b, length) < reach;
}

bool AgentTouchesChain(const std::string& chainName, Scene& scene, const Agent& agent) {
    const auto chain = scene.chains.find(chainName);
    if (chain == scene.chains.end()) {
        // The insert succeeds only for a name not yet in the set, which keeps the message from
        // repeating every step.
        if (scene.missingChainsSaid.insert(chainName).second)
            Base::writeDiagnostic("no chain found: \"" + chainName + "\"");
        return false;
    }
    for (const int32_t index : chain->second) {
        // The sign is tested first, because a negative index would turn into a huge size_t.
        if (index < 0 || size_t(index) >= scene.segments.size())
            throw Base::Errors::Simple("Internal error: line not found in chain");
        if (AgentTouchesLine(agent, scene.segments[size_t(index)])) return true;
    }
    return false;
}

}  // namespace PDDCore

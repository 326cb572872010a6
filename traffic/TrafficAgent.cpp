#include "traffic/TrafficAgent.h"

#include "core/base/GroundPlane.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/JunctionGates.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficCamera.h"
#include "traffic/TrafficRandom.h"
#include "traffic/TrafficSharedState.h"

#include <algorithm>
#include <cmath>

namespace Traffic {

namespace {

// The agents' searches for agents ahead when choosing a way on.
constexpr int32_t routeSearchDepth = 11;
constexpr float noAgentsCost = 10000;
// Within this and the angle, a point is ahead of an agent.
constexpr float aheadDistance = 6;
constexpr float aheadAngle = 0.7853982f;
// A point this near the line straight ahead stands in the agent's lane: two cars' half widths
// and a little; the next lane's cars pass farther off.
constexpr float laneHalfWidth = 2;
// The room a following car keeps to the car ahead, metres between its front and the other's
// back: a metre, and a little for the player's car settling or rolling back after it looked.
constexpr float followingGap = 1.2f;
// The graph's nodes speed an agent up by less than this.
constexpr float fastestSpeedFactor = 1.25f;
constexpr float despawnDistance = 400;
// How long a car held up out of sight waits before it leaves: a special car soon, an ordinary one
// after longer than any red light, so a queue behind a parked player clears.
constexpr float specialPatience = 1;
constexpr float ordinaryPatience = 60;
constexpr float quarterTurnsPerRadian = 0.6366197f;

// The heading of a direction on the ground: 0 along +z, pi/2 along +x.
float headingOf(float dx, float dz) {
    return std::atan2(dx, dz);
}

float headingBetween(const GraphNode& from, const GraphNode& to) {
    return headingOf(to.x - from.x, to.z - from.z);
}

// 0 when an agent is on the node or on one reachable within depth nodes, else noAgentsCost.
float routeCost(const GraphNode* node) {
    if (!node) return noAgentsCost;
    return RoadGraph::IsOccupiedWithin(node, routeSearchDepth, true) ? 0 : noAgentsCost;
}

Vector3 ground(const GraphNode& node) {
    return {node.x, 0, node.z};
}

Vector3 lerp(const Vector3& a, const Vector3& b, float x) {
    return a + (b - a) * x;
}

}  // namespace

void NodeOccupancy::Update(const AgentPath& path) {
    if (cur == path.cur) return;
    if (cur) --cur->count;
    cur = path.cur;
    if (cur) ++cur->count;
    if (next) --next->count;
    next = path.next;
    if (next) ++next->count;
    after = path.after;
    soleOnNext = next && next->count == 1;
}

bool NodeOccupancy::CanEnter() const {
    if (!next || !next->open) return false;
    const int32_t others = std::max(next->count - (soleOnNext ? 1 : 0), 0);
    return others <= 1;
}

void NodeOccupancy::Leave() {
    if (cur) --cur->count;
    if (next) --next->count;
    cur = next = after = nullptr;
}

Horn::Horn() : cue("klakson") {}

Horn::~Horn() = default;

void Horn::Play(const Vector3& position) {
    cue.setPosition(position);
    cue.play();
}

void TrafficAgent::InitOnNode(GraphNode* node) {
    waiting = false;
    position = {node->x, 0, node->z};
    path = {};
    path.cur = node;
    path.next = ChooseNextNode(nullptr, node);
    if (path.next) path.after = ChooseNextNode(node, path.next);
    // Drawn for per-car variation that nothing uses yet; kept so the draws stay in step.
    for (int32_t i = 0; i < 3; ++i) rand01();
    speed = maxSpeed = cruiseSpeed;
    cornerFactor = pauseTimer = heading = 0;
}

GraphNode* TrafficAgent::ChooseNextNode(GraphNode* prev, GraphNode* node) {
    GraphNode* best = nullptr;
    float bestCost = -1;
    for (const GraphTurn& turn : node->turns) {
        if (prev && turn.from != prev) continue;
        const float cost = routeCost(turn.to);
        if (cost > bestCost) {
            bestCost = cost;
            best = turn.to;
        }
    }
    return best;
}

void TrafficAgent::Advance(float distance) {
    while (distance > 0.0001f) {
        if (!path.cur || !path.next) return;
        const float length = std::hypot(path.next->x - path.cur->x, path.next->z - path.cur->z);
        if (length <= 0.00001f) return;
        path.t += distance / length;
        if (path.t < 1) return;
        distance = (path.t - 1) * length;
        path.prev = path.cur;
        path.cur = path.next;
        path.next = path.after;
        path.after = path.next ? ChooseNextNode(path.cur, path.next) : nullptr;
        path.t = 0;
    }
}

Vector3 TrafficAgent::PathPoint(float t) const {
    if (!path.cur) return {};
    if (!path.next) return ground(*path.cur);
    const Vector3 cur = ground(*path.cur);
    const Vector3 next = ground(*path.next);
    const Vector3 afterNext = path.after ? ground(*path.after) : next + (next - cur);
    const Vector3 beforeCur = path.prev ? ground(*path.prev) : cur - (next - cur);
    Vector3 a = cur, b = beforeCur, c = next;
    float x = t + 0.5f;
    if (t > 0.5f) {
        a = next;
        b = cur;
        c = afterNext;
        x = t - 0.5f;
    }
    const Vector3 p0 = (a + b) * 0.5f;
    const Vector3 p2 = (a + c) * 0.5f;
    return lerp(lerp(p0, a, x), lerp(a, p2, x), x);
}

float TrafficAgent::TurnSharpness() const {
    if (!path.prev || !path.cur || !path.next || !path.after) return 0;
    const float in = headingBetween(*path.prev, *path.cur);
    const float along = headingBetween(*path.cur, *path.next);
    const float out = headingBetween(*path.next, *path.after);
    const float sharpest =
        std::max(std::fabs(wrapAngleDiff(along, in)), std::fabs(wrapAngleDiff(out, along)));
    return std::clamp(sharpest * quarterTurnsPerRadian, 0.0f, 0.5f);
}

float reachAlongLength(const Extents& box) {
    const float centre = box.transform.translation.z;
    return std::max(std::fabs(centre + box.halfExtents.z), std::fabs(centre - box.halfExtents.z));
}

bool TrafficAgent::IsAheadWithin(const Vector3& point, float distance) const {
    const float dx = point.x - splineX;
    const float dz = point.z - splineZ;
    const float squared = dx * dx + dz * dz;
    if (squared <= aheadDistance * aheadDistance &&
        std::fabs(wrapAngleDiff(headingOf(dx, dz), heading)) < aheadAngle)
        return true;
    // The cone alone lets a long car run into a short one standing in its lane.
    const float along = dx * std::sin(heading) + dz * std::cos(heading);
    const float aside = dx * std::cos(heading) - dz * std::sin(heading);
    return along > 0 && std::fabs(aside) < laneHalfWidth && squared <= distance * distance;
}

float TrafficAgent::LookAhead(float reachAhead, float dt) const {
    const float ownReach = car && car->shape ? reachAlongLength(car->shape->extents) : 0;
    // The next step may speed up before it looks again; braking then stops the car within its
    // braking distance.
    const float fastest = std::min(speed + starting * dt, maxSpeed);
    const float stopping = fastest * dt + fastest * fastest / (-2 * braking);
    return ownReach + followingGap + reachAhead + fastestSpeedFactor * stopping;
}

bool TrafficAgent::CrashedAgentAhead(float dt) const {
    for (const TrafficAgent* other : TrafficSharedState::instance().crashedAgents) {
        const AIAmbientCar* crashedCar = other->car;
        const float reach =
            crashedCar && crashedCar->shape ? reachAlongLength(crashedCar->shape->extents) : 0;
        if (IsAheadWithin({other->splineX, 0, other->splineZ}, LookAhead(reach, dt))) return true;
    }
    return false;
}

bool TrafficAgent::ShouldDespawn() const {
    // Held up out of sight past its patience, a car makes room for one that may come into view;
    // the car the player's car holds up stands under the camera, behind the player's car.
    const TrafficSharedState& shared = TrafficSharedState::instance();
    const bool specialCar = !car || car->special;
    const float patience = specialCar ? specialPatience : ordinaryPatience;
    const Vector3 at{splineX, 0, splineZ};
    const bool outOfSight =
        behindCamera(position) ||
        (heldByPlayer && behindAlongView(at, {shared.centreX, 0, shared.centreZ}));
    if (waitTime > patience && outOfSight) return true;
    // Past the bubble's edge every car goes: the city has no exits where cars would leave, and
    // the spawner brings them back around the player.
    const float dx = shared.centreX - splineX;
    const float dz = shared.centreZ - splineZ;
    return dx * dx + dz * dz > despawnDistance * despawnDistance;
}

void TrafficAgent::UpdateHorn(const Vector3& where) {
    if (hornTimer > 0) return;
    hornTimer = 1.0f + rand01() * (2.0f - 1.0f);
    if (horn) horn->Play(where);
}

void TrafficAgent::Step(float dt, JunctionGates* gates) {
    hornTimer = std::max(0.0f, hornTimer - dt);
    occupancy.Update(path);
    pauseTimer = std::max(0.0f, pauseTimer - dt);
    const TrafficSharedState& shared = TrafficSharedState::instance();
    heldByPlayer =
        IsAheadWithin({shared.centreX, 0, shared.centreZ}, LookAhead(shared.playerReach, dt));
    const bool go = !heldByPlayer && occupancy.CanEnter() &&
                    (!occupancy.after || occupancy.after->count == 0) && !crashed &&
                    !CrashedAgentAhead(dt) && (!gates || gates->MayEnter(*this));
    if (!go && gates) gates->HoldBack(*this);
    float acceleration = braking;
    if (pauseTimer <= 0 && go) {
        acceleration = starting;
    } else if (pauseTimer <= 0 && speed < 0.01f) {
        // Once the way clears, the car sets off after a moment of its own.
        pauseTimer = rand01() * 0.25f;
    }
    speed = std::clamp(speed + acceleration * dt, 0.0f, maxSpeed);

    const float sharpness = TurnSharpness();
    cornerFactor += sharpness >= 0.01f ? sharpness * dt * 4.0f : -dt * 4.0f;
    cornerFactor = std::clamp(cornerFactor, 0.0f, 1.0f);

    // Held up by a red, the car ahead or the player's car; a crashed car only stands.
    if (!go && !crashed) {
        waiting = true;
        waitTime += dt;
    } else {
        waiting = false;
        waitTime = 0;
    }

    float speedFactor = 1.0f;
    if (path.cur && path.next)
        speedFactor = (1 - path.t) * path.cur->speedFactor + path.t * path.next->speedFactor;
    Advance(speed * speedFactor * dt);

    const Vector3 point = PathPoint(path.t);
    const Vector3 look = PathPoint(path.t + 0.1f);
    splineX = point.x;
    splineZ = point.z;
    const bool lowered = path.cur && path.next && path.cur->lowered && path.next->lowered;
    position = {splineX, lowered ? -1.0f : 1.0f, splineZ};
    heading = headingOf(look.x - splineX, look.z - splineZ);
    rotation = hprToQuat(heading, 0, 0);
    if (waitTime > 0) UpdateHorn(position);
}

}  // namespace Traffic

#pragma once

#include "core/base/Extents.h"
#include "core/base/QuaternionXYZW.h"
#include "core/base/Vector3.h"
#include "sound/SoundCue.h"

class AIAmbientCar;

namespace Traffic {

struct GraphNode;
class JunctionGates;
struct JunctionMove;

// How far a car's box reaches from the car's centre along its length, to the farther end.
float reachAlongLength(const Extents& box);

// Where an agent is on the graph: between cur and next at t, with the node before and after.
struct AgentPath {
    GraphNode* prev = nullptr;
    GraphNode* cur = nullptr;
    GraphNode* next = nullptr;
    GraphNode* after = nullptr;
    float t = 0;
};

// The two nodes an agent counts itself on, and whether it took the next one alone: the first to
// take a node keeps the right of way over those that join later.
struct NodeOccupancy {
    // Moves the counts when the path has moved on to another node.
    void Update(const AgentPath& path);
    bool CanEnter() const;
    // Takes the agent's counts off its nodes.
    void Leave();

    GraphNode* cur = nullptr;
    GraphNode* next = nullptr;
    GraphNode* after = nullptr;  // not counted
    bool soleOnNext = false;
};

// The horn of a held-up car.
class Horn {
public:
    Horn();
    virtual ~Horn();
    virtual void Play(const Vector3& position);

private:
    Sound::SoundCue cue;
};

// The driver of one ambient car: its place on the graph, its speed, and why it stops.
struct TrafficAgent {
    // Cruising speed and the braking and starting accelerations, m/s and m/s².
    static constexpr float cruiseSpeed = 16.0f;
    static constexpr float braking = -80.0f;
    static constexpr float starting = 4.0f;

    void InitOnNode(GraphNode* node);
    // One step of dt; with gates, the agent goes into a junction only when they let it.
    void Step(float dt, JunctionGates* gates = nullptr);
    // The way on from node when arriving from prev (any way when prev is none): a way without
    // agents within 11 nodes before one that has them; among equals the first.
    static GraphNode* ChooseNextNode(GraphNode* prev, GraphNode* node);
    void Advance(float distance);
    // The point of the path's curve at t, on the ground plane as (x, z) in a Vector3's x and z.
    Vector3 PathPoint(float t) const;
    // 0 on straight road up to 0.5 at a right-angle turn at either end of the segment.
    float TurnSharpness() const;
    // Within 6 m and 45 degrees of the heading, or in the agent's lane within distance; only x
    // and z of the point count.
    bool IsAheadWithin(const Vector3& point, float distance) const;
    // How near the centre of a car ahead that reaches reachAhead back may come before the agent
    // stops for it: its own front, the room it keeps between the two, and the way it needs to
    // stop from the speed it may have after a step of dt.
    float LookAhead(float reachAhead, float dt) const;
    bool CrashedAgentAhead(float dt) const;
    bool ShouldDespawn() const;
    void UpdateHorn(const Vector3& where);

    bool special = false;
    bool waiting = false;  // held up by a red, the car ahead or the player's car
    bool heldByPlayer = false;  // the player's car stands in its way
    float cornerFactor = 0;
    float hornTimer = 0;
    Horn* horn = nullptr;
    Vector3 position;
    QuaternionXYZW rotation;
    float speed = cruiseSpeed;
    float maxSpeed = cruiseSpeed;
    float waitTime = 0;
    float pauseTimer = 0;
    AgentPath path;
    float splineX = 0, splineZ = 0;
    float heading = 0;
    NodeOccupancy occupancy;
    AIAmbientCar* car = nullptr;
    bool crashed = false;
    JunctionMove* throughJunction = nullptr;  // the junction move it drives or was let into
};

}  // namespace Traffic

#pragma once

#include "core/base/Vector3.h"
#include "traffic/TrafficRef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Transform;

namespace Traffic {

struct Axis;
class Structure;
class TrafficLight;
class TrafficLightRegistry;

// A light controller: a cycle of two phases, each given way in turn, with a change-over between.
// Phase states: 0 red, 1 red and yellow (next in a change-over), 2 green, 3 green ending,
// 4 yellow (leaving in a change-over).
class SemaphorHost {
public:
    // Two phases of phaseTime seconds, change-overs of transitionTime; a phase's last 1.5 s
    // (half of a phase of 3 s or less) are its ending state.
    void Setup(float phaseTime, float transitionTime);

    // The state of phase k, counted from 1.
    int32_t PhaseState(int32_t k) const;
    // One step of dt seconds: at most one phase change, the rest of the time carried; the lights
    // of a phase whose state changed are told their new lamps.
    void Update(float dt);
    // Lists the registry's light of that name under the phase of the host.
    static void AddAgent(const TrafficLightRegistry& registry, const std::u16string& name,
                         SemaphorHost& host, int32_t phase);

    float timer = 0;
    int32_t currentPhase = 1;
    bool inTransition = true;
    float phaseTime = 0;
    float blinkTime = 0;
    float transitionTime = 4.0f;
    int32_t phaseCount = 0;
    std::vector<int32_t> previousStates;
    std::vector<int32_t> states;
    // The rule scene's stop lines this controller guards, with the phase each may be crossed in.
    std::map<std::string, int32_t> stopLines;
    // The lights that show each phase; not owned.
    std::map<int32_t, std::vector<TrafficLight*>> lightsByPhase;
};

// The lamps of a light or signal: red, yellow, green (2: green, ending), and two values unused.
struct LampValues {
    int32_t red = 1, yellow = 0, green = 0;
    int32_t spare[2] = {0, 0};
};

// The lamps that show a phase state; any other value leaves the lamps as they are.
void LampPattern(int32_t state, LampValues& lamps);

// A signal for the ambient cars: opens and closes the road graph's node of its axis with its
// controller's phase.
class Semaphor {
public:
    // Phase 0 is refused: every signal belongs to a phase of its controller.
    void Setup(int32_t phase, int32_t axisId, SemaphorHost* host);
    // Opens the node only while its phase is green: closed from the start of the change-over.
    void Update(Structure& structure);

    LampValues lamps{0, 0, 0};
    int32_t phase = 0;
    SemaphorHost* host = nullptr;
    Ref<Axis> axis;
};

// A light object of the city, as the controllers drive it.
class TrafficLight {
public:
    virtual ~TrafficLight() = default;
    // Shows the current lamp values.
    virtual void Update() = 0;
    // The light object's world transform; null without an object.
    virtual const ::Transform* placement() const { return nullptr; }

    std::u16string name;
    LampValues lamps;
};

// The light table's plane is the world's ground shifted and mirrored in z: a record at (x, y)
// stands at world (x - lightTableOffsetX, z = -y - lightTableOffsetZ).
inline constexpr float lightTableOffsetX = 19.965f, lightTableOffsetZ = 635.372f;

// One row of the light table: a light's name, its place in the table's own plane, the phase it
// shows, its controller's id and its heading in degrees.
struct TrafficLightRecord {
    std::u16string name;
    float x = 0, y = 0;
    int32_t phase = 0;
    int32_t host = 0;
    float heading = 0;

    bool operator==(const TrafficLightRecord&) const = default;
};

// A light found by a query, with its ground-plane distance; no light and 100000000 for none.
struct FoundLight {
    TrafficLight* light = nullptr;
    float distance = 100000000;
};

// The city's light objects by name and the table they are made from.
class TrafficLightRegistry {
public:
    explicit TrafficLightRegistry(Structure* owner) : structure(owner) {}
    virtual ~TrafficLightRegistry() = default;

    // The light of that name, null without one.
    virtual TrafficLight* FindByName(const std::u16string& name) const;
    // The light nearest to the position on the ground plane; ties keep the first by name.
    virtual FoundLight FindNearest(const Vector3& position) const;
    // The nearest light ahead of the position whose facing (its object's third row) is within
    // minCos of the direction, on the ground plane; its name goes to outName.
    virtual FoundLight FindAhead(const Vector3& position, const Vector3& direction, float minCos,
                                 std::u16string& outName) const;

    // Keeps the light for the registry's lifetime, listed or not.
    TrafficLight& own(std::unique_ptr<TrafficLight> light);

    std::map<std::u16string, TrafficLight*> lights;
    std::vector<TrafficLightRecord> table;
    Structure* structure;

private:
    std::vector<std::unique_ptr<TrafficLight>> owned_;
};

// A light's name for messages, in UTF-8.
std::string lightNameText(const std::u16string& name);

// Appends the city's light records, as the network data gave them, to the registry's table.
void FillTrafficLightTable(TrafficLightRegistry& registry);

}  // namespace Traffic

#pragma once

#include "traffic/TrafficRef.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Traffic {

struct Axis;
class Structure;
class TrafficLight;

// A light controller: a cycle of two phases, each given way in turn, with a change-over between.
class SemaphorHost {
public:
    // Two phases of phaseTime seconds, change-overs of transitionTime; a phase's last 1.5 s
    // (half of a phase of 3 s or less) are its ending state.
    void Setup(float phaseTime, float transitionTime);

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

// A signal for the ambient cars: opens and closes the road graph's node of its axis with its
// controller's phase.
class Semaphor {
public:
    // Phase 0 is refused: every signal belongs to a phase of its controller.
    void Setup(int32_t phase, int32_t axisId, SemaphorHost* host);

    int32_t red = 0, yellow = 0, green = 0;
    int32_t spare[2] = {0, 0};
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

    std::u16string name;
    int32_t red = 1, yellow = 0, green = 0;
    int32_t spare[2] = {0, 0};
};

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

// The city's light objects by name and the table they are made from.
class TrafficLightRegistry {
public:
    explicit TrafficLightRegistry(Structure* owner) : structure(owner) {}
    virtual ~TrafficLightRegistry() = default;

    // The light of that name, null without one.
    virtual TrafficLight* FindByName(const std::u16string& name) const;

    std::map<std::u16string, TrafficLight*> lights;  // not owned
    std::vector<TrafficLightRecord> table;
    Structure* structure;
};

// Appends the city's light records, as the network data gave them, to the registry's table.
void FillTrafficLightTable(TrafficLightRegistry& registry);

}  // namespace Traffic

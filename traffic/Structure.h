#pragma once

#include "core/base/QuaternionXYZW.h"
#include "core/base/Vector3.h"
#include "traffic/TrafficLights.h"
#include "traffic/TrafficRef.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace Traffic {

struct Chord;
struct Connection;
struct Spawner;
struct Terminator;
struct GraphNode;

// A point of the road network on the ground plane: world x and world z once calibrated.
struct Axis {
    float x = 0, y = 0;
    bool lowered = false;  // on a lower road level, an underpass
    int32_t id = 0;
    std::vector<Chord*> chords;
    std::vector<Chord*> outChords;
    std::vector<Chord*> inChords;
    std::vector<Connection*> connections;
    Terminator* terminator = nullptr;
    Spawner* spawner = nullptr;
    GraphNode* node = nullptr;
};

// A directed road piece between two axes.
struct Chord {
    Ref<Axis> from, to;
};

// A permitted move at an axis: from the chord arriving (id 0 for none) into the chord leaving
// (id 0 for none).
struct Connection {
    // Fills the connection from two chord ids, bound against the chords; throws when neither is
    // set or when the first does not end where the second starts.
    void Setup(std::map<int32_t, Chord>& chords, int32_t inId, int32_t outId);

    Ref<Axis> axis;
    Ref<Chord> in, out;
};

struct Spawner {
    Ref<Axis> axis;
    float timer = 0;
    float period = 4.0f;
};

struct Terminator {
    Ref<Axis> axis;
};

// The nearest point of the network on the ground (y 0), the road's direction there and its chord.
struct ChordProjection {
    Vector3 position;
    QuaternionXYZW orientation;
    const Chord* chord = nullptr;
};

// The city's road network: axes, chords between them, the moves permitted at each axis, where
// ambient cars appear and leave, and the light controllers with their signals. Records refer to
// one another by address, so every container keeps its elements in place, and the structure is
// neither copied nor moved.
class Structure {
public:
    Structure();
    ~Structure();
    Structure(const Structure&) = delete;
    Structure& operator=(const Structure&) = delete;

    void ClearAxes();
    // The move from axis S through M towards E, with the chords it needs; throws when the same
    // move is already there.
    void AddConnection(int32_t S, int32_t M, int32_t E);
    // The connection record of the move S, M, E, making the chords S-M and M-E when missing.
    Connection SetupCandy(int32_t S, int32_t M, int32_t E);

    // The finishing passes, in this order once every record exists.
    void Calibrate();
    void AddTerminalConnections();
    void SetupAxisReferences();
    void BindReferences();

    // One frame: spawner timers run down, then the controllers step in id order, then the
    // signals open or close their nodes.
    void Update(float dt);

    // The nearest point of the nearest chord to a world position; throws "Empty structure"
    // without chords.
    ChordProjection ProjectOnNearestChord(const Vector3& point);

    // The node file: "count=N", then one "id (x,y)" line per axis, in the C locale.
    void SynchronizeTo(std::ostream& out) const;
    void SynchronizeFrom(std::istream& in);

    float scale = 0, offsetX = 0, offsetY = 0;
    std::map<int32_t, Axis> axes;
    std::map<int32_t, Chord> chords;
    std::deque<Spawner> spawners;
    std::map<int32_t, SemaphorHost> hosts;
    std::list<Semaphor> semaphors;
    std::list<Terminator> terminators;
    std::list<Connection> connections;  // newest first
    std::unique_ptr<TrafficLightRegistry> lights;
    // The light records of the network data, kept until the lights are made.
    std::vector<TrafficLightRecord> lightTable;
    int32_t vehicleCount = 200;

private:
    // Lookups that keep adding connections linear in their number. They follow what
    // AddConnection makes, and are built again when the containers changed size behind it.
    void RefreshLookups();
    int32_t ChordBetween(int32_t from, int32_t to) const;
    int32_t AddChord(int32_t from, int32_t to);

    std::set<std::tuple<int32_t, int32_t, int32_t>> chordsByEnds_;    // from, to, chord id
    std::set<std::tuple<int32_t, int32_t, int32_t>> connectionKeys_;  // axis, in, out
    size_t indexedChords_ = 0, indexedConnections_ = 0;
};

}  // namespace Traffic

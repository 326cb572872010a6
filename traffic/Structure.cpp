/*
 * Keeps the road network: axes are its points, chords run from axis to axis, and connections join
 * an arriving chord to a leaving one. Records name each other by id, and BindReferences turns the
 * ids into pointers. Moves are added through AddConnection and the network's ends through
 * AddTerminalConnections; SetupAxisReferences comes after both, so that each axis lists its
 * connections too. Update then steps spawner timers and lights, and ProjectOnNearestChord finds
 * the place on the network nearest to a point.
 */
#include "traffic/Structure.h"

#include "core/base/GroundPlane.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <string>

namespace Traffic {

using Base::Errors::Simple;
using std::to_string;

// The axis is where the in chord ends and the out chord starts. With chord 5 from 2 to 7 and chord
// 9 from 7 to 3, both give 7, and the connection lies at axis 7. An id of 0 leaves that side out,
// and the other side alone then names the axis.
void Connection::Setup(std::map<int32_t, Chord>& chords, int32_t inId, int32_t outId) {
    in.id = inId;
    out.id = outId;
    in.Bind(chords);
    out.Bind(chords);
    const int32_t a = in.item ? in.item->to.id : 0;
    const int32_t b = out.item ? out.item->from.id : 0;
    if (a == 0 && b == 0) throw Simple("null-connection");
    if (a != 0 && b != 0 && a != b)
        throw Simple("Connection::Setup() failed: " + to_string(inId) + " and " +
                     to_string(outId) + " are not connected");
    axis.id = a != 0 ? a : b;
}

Structure::Structure() : lights(std::make_unique<TrafficLightRegistry>(this)) {}

Structure::~Structure() = default;

void Structure::ClearAxes() {
    // Chords, connections and the other records keep their axis ids, but pointers bound to the
    // erased axes must not be followed.
    axes.clear();
}

Connection Structure::SetupCandy(int32_t S, int32_t M, int32_t E) {
    // Chords and connections may have been changed without the lookup sets, so those are brought
    // up to date before they are asked.
    RefreshLookups();
    // Both are looked up before either is made: the move S, S, S needs two chords S-S.
    int32_t in = ChordBetween(S, M);
    int32_t out = ChordBetween(M, E);
    if (in == 0) in = AddChord(S, M);
    if (out == 0) out = AddChord(M, E);
    Connection candy;
    candy.Setup(chords, in, out);
    return candy;
}

void Structure::AddConnection(int32_t S, int32_t M, int32_t E) {
    const Connection candy = SetupCandy(S, M, E);
    // The insert is also the test for a duplicate: the same axis, in chord and out chord may be
    // joined only once.
    if (!connectionKeys_.insert({candy.axis.id, candy.in.id, candy.out.id}).second)
        throw Simple("failed to add connection: " + to_string(S) + "; " + to_string(M) + "; " +
                     to_string(E));
    connections.push_front(candy);
    // Key and count are kept in step with the list, which spares the next RefreshLookups() a full
    // rebuild.
    indexedConnections_ = connections.size();
}

void Structure::RefreshLookups() {
    // Only the two counts are compared. A change from outside that leaves both as they were, such
    // as new ends for a chord, does not cause a rebuild.
    if (chords.size() == indexedChords_ && connections.size() == indexedConnections_) return;
    chordsByEnds_.clear();
    for (const auto& [id, chord] : chords) chordsByEnds_.insert({chord.from.id, chord.to.id, id});
    connectionKeys_.clear();
    for (const Connection& connection : connections)
        connectionKeys_.insert({connection.axis.id, connection.in.id, connection.out.id});
    indexedChords_ = chords.size();
    indexedConnections_ = connections.size();
}

int32_t Structure::ChordBetween(int32_t from, int32_t to) const {
    // The newest chord between the two, the one with the highest id; 0 for none.
    auto after = chordsByEnds_.upper_bound({from, to, std::numeric_limits<int32_t>::max()});
    if (after == chordsByEnds_.begin()) return 0;
    const auto& [foundFrom, foundTo, id] = *std::prev(after);
    return foundFrom == from && foundTo == to ? id : 0;
}

int32_t Structure::AddChord(int32_t from, int32_t to) {
    // Ids follow the count, so with gaps in the ids a new chord takes the place of an old one.
    const int32_t id = int32_t(chords.size()) + 1;
    // With ids 1, 2 and 4 the count gives 4, which is taken. The old ends must leave the set, or
    // ChordBetween() would still give id 4 for them.
    if (const auto replaced = chords.find(id); replaced != chords.end())
        chordsByEnds_.erase({replaced->second.from.id, replaced->second.to.id, id});
    chords[id] = Chord{{from, nullptr}, {to, nullptr}};
    chordsByEnds_.insert({from, to, id});
    indexedChords_ = chords.size();
    return id;
}

// Gives each chord that ends at a terminator a connection with no way out, and each that starts at
// a spawner one with no way in. RoadGraph::Build reads these as turns with one null side.
void Structure::AddTerminalConnections() {
    for (const auto& [id, axis] : axes) {
        const auto here = [id = id](const auto& record) { return record.axis.id == id; };
        const bool terminated = std::any_of(terminators.begin(), terminators.end(), here);
        const bool spawned = std::any_of(spawners.begin(), spawners.end(), here);
        if (terminated && spawned)
            throw Simple("Structure::AddTerminalConnections() failed: terminator covers spawner");
        if (!terminated && !spawned) continue;
        // Tested before this axis gets its own connections, so a second call on the same network
        // throws at the first terminal axis that has a chord.
        if (std::any_of(connections.begin(), connections.end(), here))
            throw Simple("Axis #" + to_string(id) +
                         "connection at spawner or terminator is not allowed");
        for (const auto& [chordId, chord] : chords) {
            const bool starts = chord.from.id == id, ends = chord.to.id == id;
            if (terminated && starts)
                throw Simple("chord #" + to_string(chordId) + "is started from node (#" +
                             to_string(id) + ") with terminator");
            if (spawned && ends)
                throw Simple("chord #" + to_string(chordId) + "is ended in node (#" +
                             to_string(id) + ") with spawner");
            if (!ends && !starts) continue;
            Connection connection;
            // After the checks above, a chord that ends here belongs to a terminator and one that
            // starts here to a spawner.
            if (ends && !starts)
                connection.Setup(chords, chordId, 0);
            else
                connection.Setup(chords, 0, chordId);
            // The key set is not updated here; the changed count makes RefreshLookups() rebuild it
            // before the next AddConnection().
            connections.push_front(connection);
        }
    }
}

void Structure::SetupAxisReferences() {
    const auto fail = [](int32_t id, const Simple& failure) {
        Base::writeDiagnostic("Axis" + to_string(id) + failure.message());
        throw failure;
    };
    // The lists are emptied first, so the method can run again after the network has changed
    // without listing anything twice.
    for (auto& [id, axis] : axes) {
        axis.chords.clear();
        axis.outChords.clear();
        axis.inChords.clear();
        axis.connections.clear();
        axis.terminator = nullptr;
        axis.spawner = nullptr;
        axis.id = id;
    }
    // Without axes there is nothing to fill, and the blame for a closed chord below needs a first
    // axis.
    if (axes.empty()) return;
    const auto axisAt = [this](int32_t id) -> Axis* {
        const auto found = axes.find(id);
        return found != axes.end() ? &found->second : nullptr;
    };
    // A closed chord is blamed on the first axis, which is where a walk axis by axis meets it.
    for (auto& [chordId, chord] : chords)
        if (chord.from.id == chord.to.id)
            fail(axes.begin()->first,
                 Simple("Structure::SetupAxisReferences() failed: chord is closed (start==end)."));
    for (auto& [chordId, chord] : chords) {
        // An end whose axis does not exist is passed over here without an error.
        if (Axis* from = axisAt(chord.from.id)) from->outChords.push_back(&chord);
        if (Axis* to = axisAt(chord.to.id)) to->inChords.push_back(&chord);
    }
    // Every axis lists its chords in id order, each leaving and arriving one once.
    for (auto& [chordId, chord] : chords)
        for (const int32_t end : {chord.from.id, chord.to.id})
            if (Axis* axis = axisAt(end)) axis->chords.push_back(&chord);

    // Axes with a second terminator or spawner; the failures come out in axis order, as for
    // a walk axis by axis.
    std::set<int32_t> twoTerminators, twoSpawners;
    for (Terminator& terminator : terminators)
        if (Axis* axis = axisAt(terminator.axis.id)) {
            // The first terminator keeps the axis; a further one only marks it, and the throw
            // waits for the loop over the axes below.
            if (axis->terminator) twoTerminators.insert(axis->id);
            else axis->terminator = &terminator;
        }
    for (Spawner& spawner : spawners)
        if (Axis* axis = axisAt(spawner.axis.id)) {
            if (axis->spawner) twoSpawners.insert(axis->id);
            else axis->spawner = &spawner;
        }
    for (auto& [id, axis] : axes) {
        if (twoTerminators.count(id))
            fail(id, Simple("two (ore more) terminators are using one axis"));
        if (twoSpawners.count(id)) fail(id, Simple("two (ore more) spawners are using one axis"));
        if (axis.terminator && axis.spawner) fail(id, Simple("has spawner and terminator"));
    }
    // Follows the order of the connection list, where the newest added by AddConnection() stands
    // first.
    for (Connection& connection : connections)
        if (Axis* axis = axisAt(connection.axis.id)) axis->connections.push_back(&connection);
}

void Structure::BindReferences() {
    // The pointers lead to entries of the axes and chords maps. Adding entries does not move them,
    // but a pointer to an erased entry is no longer valid.
    for (auto& [id, chord] : chords) {
        chord.from.Bind(axes);
        chord.to.Bind(axes);
    }
    for (Spawner& spawner : spawners) spawner.axis.Bind(axes);
    for (Terminator& terminator : terminators) terminator.axis.Bind(axes);
    for (Connection& connection : connections) {
        connection.axis.Bind(axes);
        connection.in.Bind(chords);
        connection.out.Bind(chords);
    }
    for (Semaphor& semaphor : semaphors) semaphor.axis.Bind(axes);
}

void Structure::Update(float dt) {
    // Timers stop at 0 and do not run below it, however long the step.
    for (Spawner& spawner : spawners) spawner.timer = std::max(0.0f, spawner.timer - dt);
    // Hosts go before the semaphors, so a semaphor that reads its host through the structure finds
    // this step's state.
    for (auto& [id, host] : hosts) host.Update(dt);
    for (Semaphor& semaphor : semaphors) semaphor.Update(*this);
}

// An axis's y is the world's z, and heights are left out of the search, so a point above a road
// projects as if it stood on the ground.
ChordProjection Structure::ProjectOnNearestChord(const Vector3& point) {
    const Vector3 ground{point.x, 0, point.z};
    const auto onGround = [](const Axis& axis) { return Vector3{axis.x, 0, axis.y}; };
    Chord* nearest = nullptr;
    float nearestDistance = 100000000;
    for (auto& [id, chord] : chords) {
        // Binds ends that are not yet bound, so the search does not depend on an earlier
        // BindReferences(). Both axes must exist, as they are used at once.
        if (!chord.from.item) chord.from.Bind(axes);
        if (!chord.to.item) chord.to.Bind(axes);
        const Vector3 a = onGround(*chord.from.item), b = onGround(*chord.to.item);
        const float distance = pointSegmentDistance3(ground, a, b, (b - a).length());
        // Of two chords equally near, the one with the lower id stays, since the later one must be
        // strictly nearer.
        if (distance < nearestDistance) {
            nearest = &chord;
            nearestDistance = distance;
        }
    }
    if (!nearest) throw Simple("Empty structure");

    const Axis& a = *nearest->from.item;
    const Axis& b = *nearest->to.item;
    const Vector2 ab{b.x - a.x, b.y - a.y};
    const float length = ab.length();
    // Coinciding ends would divide 0 by 0: the projection is then the chord's start.
    float t = length > 0 ? ab.dot({ground.x - a.x, ground.z - a.y}) /
                               (length * std::max(length, 0.0001f))
                         : 0;
    // A point before the start or beyond the end projects onto that end.
    t = std::clamp(t, 0.0f, 1.0f);
    // Heading 0 looks along negative z, and a chord along positive x gives a quarter turn, pi / 2.
    const float heading = length > 0 ? std::atan2(ab.x, -ab.y) : 0;
    return {{a.x + ab.x * t, 0, a.y + ab.y * t}, hprToQuat(heading, 0, 0), nearest};
}

}  // namespace Traffic

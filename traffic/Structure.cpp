#include "traffic/Structure.h"

#include "core/base/GroundPlane.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Traffic {

using Base::Errors::Simple;
using std::to_string;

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
    axes.clear();
}

Connection Structure::SetupCandy(int32_t S, int32_t M, int32_t E) {
    int32_t in = 0, out = 0;
    for (const auto& [id, chord] : chords) {
        if (chord.from.id == S && chord.to.id == M) in = id;
        if (chord.from.id == M && chord.to.id == E) out = id;
    }
    if (in == 0) {
        in = int32_t(chords.size()) + 1;
        chords[in] = Chord{{S, nullptr}, {M, nullptr}};
    }
    if (out == 0) {
        out = int32_t(chords.size()) + 1;
        chords[out] = Chord{{M, nullptr}, {E, nullptr}};
    }
    Connection candy;
    candy.Setup(chords, in, out);
    return candy;
}

void Structure::AddConnection(int32_t S, int32_t M, int32_t E) {
    const Connection candy = SetupCandy(S, M, E);
    for (const Connection& connection : connections)
        if (connection.axis.id == candy.axis.id && connection.in.id == candy.in.id &&
            connection.out.id == candy.out.id)
            throw Simple("failed to add connection: " + to_string(S) + "; " + to_string(M) +
                         "; " + to_string(E));
    connections.push_front(candy);
}

void Structure::AddTerminalConnections() {
    for (const auto& [id, axis] : axes) {
        const auto here = [id = id](const auto& record) { return record.axis.id == id; };
        const bool terminated = std::any_of(terminators.begin(), terminators.end(), here);
        const bool spawned = std::any_of(spawners.begin(), spawners.end(), here);
        if (terminated && spawned)
            throw Simple("Structure::AddTerminalConnections() failed: terminator covers spawner");
        if (!terminated && !spawned) continue;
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
            if (ends && !starts)
                connection.Setup(chords, chordId, 0);
            else
                connection.Setup(chords, 0, chordId);
            connections.push_front(connection);
        }
    }
}

void Structure::SetupAxisReferences() {
    for (auto& [id, axis] : axes) {
        try {
            axis.chords.clear();
            axis.outChords.clear();
            axis.inChords.clear();
            axis.connections.clear();
            axis.terminator = nullptr;
            axis.spawner = nullptr;
            axis.id = id;
            for (auto& [chordId, chord] : chords) {
                if (chord.from.id == chord.to.id)
                    throw Simple(
                        "Structure::SetupAxisReferences() failed: chord is closed (start==end).");
                if (chord.from.id == id) {
                    axis.outChords.push_back(&chord);
                    axis.chords.push_back(&chord);
                }
                if (chord.to.id == id) {
                    axis.inChords.push_back(&chord);
                    axis.chords.push_back(&chord);
                }
            }
            for (Terminator& terminator : terminators) {
                if (terminator.axis.id != id) continue;
                if (axis.terminator) throw Simple("two (ore more) terminators are using one axis");
                axis.terminator = &terminator;
            }
            for (Spawner& spawner : spawners) {
                if (spawner.axis.id != id) continue;
                if (axis.spawner) throw Simple("two (ore more) spawners are using one axis");
                axis.spawner = &spawner;
            }
            if (axis.terminator && axis.spawner) throw Simple("has spawner and terminator");
            for (Connection& connection : connections)
                if (connection.axis.id == id) axis.connections.push_back(&connection);
        } catch (const Simple& failure) {
            Base::writeDiagnostic("Axis" + to_string(id) + failure.message());
            throw;
        }
    }
}

void Structure::BindReferences() {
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
    for (Spawner& spawner : spawners) spawner.timer = std::max(0.0f, spawner.timer - dt);
    for (auto& [id, host] : hosts) host.Update(dt);
    for (Semaphor& semaphor : semaphors) semaphor.Update(*this);
}

ChordProjection Structure::ProjectOnNearestChord(const Vector3& point) {
    const Vector3 ground{point.x, 0, point.z};
    const auto onGround = [](const Axis& axis) { return Vector3{axis.x, 0, axis.y}; };
    Chord* nearest = nullptr;
    float nearestDistance = 100000000;
    for (auto& [id, chord] : chords) {
        if (!chord.from.item) chord.from.Bind(axes);
        if (!chord.to.item) chord.to.Bind(axes);
        const Vector3 a = onGround(*chord.from.item), b = onGround(*chord.to.item);
        const float distance = pointSegmentDistance3(ground, a, b, (b - a).length());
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
    t = std::clamp(t, 0.0f, 1.0f);
    const float heading = length > 0 ? std::atan2(ab.x, -ab.y) : 0;
    return {{a.x + ab.x * t, 0, a.y + ab.y * t}, hprToQuat(heading, 0, 0)};
}

}  // namespace Traffic

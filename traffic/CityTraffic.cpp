/*
 * Reads the network data record by record and turns each into axes, connections, spawners,
 * terminators, light controllers or lights. BuildCityTraffic reads a code and hands it to one
 * NetworkReader, which reads the fields that belong to it and calls the matching builder. The
 * reader carries the state between records: the build with its axis counter, the group reached so
 * far and the latest controller. The End record runs the finishing passes and stops the loop; a
 * failure in any record is rethrown with that record's number.
 */
#include "traffic/CityTraffic.h"

#include "core/base/Errors.h"
#include "core/base/Random.h"
#include "core/base/StreamEncoders.h"
#include "traffic/CityNetworkBuild.h"
#include "traffic/CityNetworkRecords.h"

#include <cmath>
#include <string>
#include <vector>

namespace Traffic {

namespace {

using Base::Errors::Simple;

// Construction-plane positions beyond 10 km are no city's, nor are roads of more than 200 km
// in all: the road graph cuts every chord into pieces of about 4 m.
constexpr float worldLimit = 1.0e4f;
constexpr double roadLengthLimit = 2.0e5;

// The order of the values is the order the groups must come in, since enterGroup compares them.
enum class Group { Network, Controllers, Lights };

const char* groupName(Group group) {
    switch (group) {
        case Group::Network: return "network";
        case Group::Controllers: return "light controller";
        default: return "light table";
    }
}

// An unknown code counts as a network record, so after a Host it fails for its group and not as an
// unknown record.
Group groupOf(NetworkRecord code) {
    switch (code) {
        case NetworkRecord::Host:
        case NetworkRecord::StopLine:
        case NetworkRecord::Signal: return Group::Controllers;
        case NetworkRecord::Light: return Group::Lights;
        default: return Group::Network;
    }
}

float rand01() {
    // The factor is slightly below 1/16384, so the largest remainder, 16383, gives about 0.9999
    // and never 1.
    return float(Base::rand() % 16384) * 6.103288e-05f;
}

Vector2 readPoint(aistream& in) {
    const float x = readFloat(in);
    return {x, readFloat(in)};
}

class NetworkReader {
public:
    explicit NetworkReader(Structure& structure) : build_(structure) {}

    // Runs one record; false once the data ends.
    bool run(NetworkRecord code, aistream& in) {
        // Handled before the group check, so the data may end after any group.
        if (code == NetworkRecord::End) {
            FinishCityNetwork(build_);
            checkRoadLength();
            return false;
        }
        // Checked before any field is read or anything is built for a misplaced record.
        enterGroup(groupOf(code));
        const int32_t madeBefore = build_.counter;
        switch (code) {
            case NetworkRecord::MultiAxis: {
                const Vector2 a = readPoint(in), b = readPoint(in);
                // C++ leaves the order in which arguments are evaluated open, so at most one read
                // stands in a call and the earlier fields are read in statements or declarators
                // before it.
                MultiAxis(build_, a, b, readInt32(in));
                break;
            }
            case NetworkRecord::GridAxis: {
                const Vector2 p00 = readPoint(in), p0n = readPoint(in), pm0 = readPoint(in),
                              pmn = readPoint(in);
                const int32_t cols = readInt32(in);
                GridAxis(build_, p00, p0n, pm0, pmn, cols, readInt32(in));
                break;
            }
            case NetworkRecord::ChordAxis: {
                const Vector2 centre = readPoint(in);
                const float angle = readFloat(in), width = readFloat(in);
                ChordAxis(build_, centre, angle, width, readInt32(in));
                break;
            }
            case NetworkRecord::ChordAxis2D: {
                const Vector2 centre = readPoint(in);
                const float a = readFloat(in);
                ChordAxis2D(build_, centre, a, readFloat(in));
                break;
            }
            case NetworkRecord::SplitAxis: {
                const int32_t idA = readInt32(in), idB = readInt32(in);
                SplitAxis(build_, idA, idB, readFloat(in));
                break;
            }
            case NetworkRecord::Axis: PlaceAxis(build_, readPoint(in)); break;
            // The axis must already exist, so this record has to come after the one that makes it.
            case NetworkRecord::Lowered: axis(readInt32(in)).lowered = true; break;
            case NetworkRecord::Connect: {
                const int32_t s = existingAxis(readInt32(in)), m = existingAxis(readInt32(in));
                build_.structure.AddConnection(s, m, existingAxis(readInt32(in)));
                break;
            }
            case NetworkRecord::Path: {
                const int32_t count = readInt32(in);
                // The count comes from the data and is checked before it sizes the vector, where a
                // negative one would turn into a huge size_t; 4 is the size of one id in bytes.
                checkCountFits(in, count, 4, "path");
                std::vector<int32_t> path(size_t(count), 0);
                // Every id is looked up before AddPath runs, so an unknown axis leaves no part of
                // the path connected.
                for (int32_t& id : path) id = existingAxis(readInt32(in));
                AddPath(build_.structure, path);
                break;
            }
            case NetworkRecord::Spawner: {
                // The size is taken before the new entry is made, so the keys run 1, 2, 3 without
                // gaps.
                Spawner& spawner = build_.spawners[int32_t(build_.spawners.size()) + 1];
                spawner.axis.id = existingAxis(readInt32(in));
                // A random start within the period keeps the spawners from all beginning at the
                // same timer value.
                spawner.timer = rand01() * 4.0f;
                spawner.period = 4.0f;
                break;
            }
            case NetworkRecord::Terminator:
                build_.terminators[int32_t(build_.terminators.size()) + 1].axis.id =
                    existingAxis(readInt32(in));
                break;
            case NetworkRecord::Host: {
                const int32_t id = readInt32(in);
                const float phaseTime = readFloat(in);
                const float transitionTime = readFloat(in);
                if (id < 1) throw Simple("controller id " + std::to_string(id) + " below 1");
                const auto [made, fresh] = build_.structure.hosts.try_emplace(id);
                if (!fresh) throw Simple("controller #" + std::to_string(id) + " made twice");
                // This points into the structure's own map and is also given to the signals'
                // Setup, so the map must keep its elements in place while more controllers are
                // added.
                host_ = &made->second;
                host_->Setup(phaseTime, transitionTime);
                break;
            }
            case NetworkRecord::StopLine: {
                std::string name = readString(in);
                const int32_t phase = readInt32(in);
                // A name the controller already has keeps its first phase; try_emplace leaves the
                // existing entry alone.
                currentHost().stopLines.try_emplace(std::move(name), phase);
                break;
            }
            case NetworkRecord::Signal: {
                const int32_t phase = readInt32(in);
                const int32_t axisId = existingAxis(readInt32(in));
                SemaphorHost& host = currentHost();
                build_.signals[int32_t(build_.signals.size()) + 1].Setup(phase, axisId, &host);
                break;
            }
            // Lights carry their controller's id themselves, so they do not depend on the latest
            // Host record.
            case NetworkRecord::Light: {
                TrafficLightRecord record;
                record.name = readWideString(in);
                record.x = readFloat(in);
                record.y = readFloat(in);
                record.phase = readInt32(in);
                record.host = readInt32(in);
                record.heading = readFloat(in);
                build_.structure.lightTable.push_back(std::move(record));
                break;
            }
            default: throw Simple("unknown record");
        }
        // Records that make no axes leave the counter as it was, and the check then finds nothing
        // to look at.
        checkNewAxes(madeBefore);
        return true;
    }

private:
    // Groups may repeat or be skipped but not go back: a Host after a Light fails with "a light
    // controller record after the light table records".
    void enterGroup(Group group) {
        if (group < group_)
            throw Simple(std::string("a ") + groupName(group) + " record after the " +
                         groupName(group_) + " records");
        group_ = group;
    }

    Axis& axis(int32_t id) {
        const auto found = build_.structure.axes.find(id);
        if (found == build_.structure.axes.end()) throw Simple("no axis #" + std::to_string(id));
        return found->second;
    }
    // Gives the id back unchanged, so that a read can be checked in place where the id is used.
    int32_t existingAxis(int32_t id) {
        axis(id);
        return id;
    }

    // StopLine and Signal records belong to the latest Host; before the first one there is none,
    // and they fail.
    SemaphorHost& currentHost() {
        if (!host_) throw Simple("no light controller before it");
        return *host_;
    }

    // Looks at the ids above madeBefore: with 10 axes before a MultiAxis of 4, at 11 to 14. The
    // comparison is written negated so that a NaN coordinate fails too, while exactly 10000
    // passes.
    void checkNewAxes(int32_t madeBefore) {
        for (auto made = build_.structure.axes.upper_bound(madeBefore);
             made != build_.structure.axes.end(); ++made)
            if (!(std::fabs(made->second.x) <= worldLimit && std::fabs(made->second.y) <= worldLimit))
                throw Simple("axis #" + std::to_string(made->first) + " lies outside the world");
    }

    // Runs after FinishCityNetwork because it follows the chords' from and to references to their
    // axes. The sum is kept in double, and the message cuts it to whole kilometres.
    void checkRoadLength() const {
        double length = 0;
        for (const auto& [id, chord] : build_.structure.chords)
            length += std::hypot(chord.to.item->x - chord.from.item->x,
                                 chord.to.item->y - chord.from.item->y);
        if (length > roadLengthLimit)
            throw Simple("the chords run " + std::to_string(int64_t(length / 1000)) +
                         " km in all, more than any city's 200");
    }

    CityNetworkBuild build_;
    Group group_ = Group::Network;
    SemaphorHost* host_ = nullptr;
};

}  // namespace

void BuildCityTraffic(Structure& structure, aistream& records) {
    structure.ClearAxes();
    NetworkReader reader(structure);
    for (int32_t number = 1;; ++number) {
        // Stays empty until the code has been read, so a failure in reading the code itself is
        // reported by record number only.
        std::string code;
        try {
            const int32_t value = readInt32(records);
            code = " (code " + std::to_string(value) + ")";
            if (!reader.run(NetworkRecord(value), records)) return;
        } catch (const Base::Errors::Unknown& failure) {
            // The reasons nest: a third record asking for a line of one axis gives
            // "BuildCityTraffic failed: record #3 (code 1): MultiAxis failed: count below 2".
            // Failures of the finishing passes appear under the End record, code 0.
            throw Simple("BuildCityTraffic failed: record #" + std::to_string(number) + code + ": " +
                         failure.message());
        }
    }
}

}  // namespace Traffic

/*
 * Builds small road structures, axes joined by directed chords, and checks how they are connected,
 * bound and searched. The axes come first, numbered from 1 in the order given; chords are then
 * written by hand or made by AddConnection. Where a test needs the whole setup, it adds spawners
 * and terminators, then runs AddTerminalConnections, SetupAxisReferences and BindReferences in
 * that order. Links are held as ids until they are bound, and id 0 stands for no link. Failures
 * are compared by their message, which is empty when the call succeeds.
 */
#include "core/base/QuaternionXYZW.h"
#include "traffic/Structure.h"
#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Traffic::Structure;

struct ChordEnds {
    int32_t id, from, to;
};

// With the sizes equal and the expected ids distinct, finding each id means there are no other
// chords. A failed ASSERT_EQ leaves only this helper; the calling test goes on.
void expectChords(const Structure& structure, const std::vector<ChordEnds>& expected) {
    ASSERT_EQ(structure.chords.size(), expected.size());
    for (const ChordEnds& chord : expected) {
        const Traffic::Chord& found = structure.chords.at(chord.id);
        EXPECT_EQ(found.from.id, chord.from) << "chord " << chord.id;
        EXPECT_EQ(found.to.id, chord.to) << "chord " << chord.id;
    }
}

TEST(Structure, AConnectionMakesTheChordsItNeedsAndIsAddedOnce) {
    Structure structure;
    placeAxes(structure, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    // The arguments are axis ids: from 1 through 2 to 3. No chords exist yet, so chord 1 is made
    // for 1 - 2 and chord 2 for 2 - 3. The connection itself then holds chord ids for in and out,
    // and the middle axis.
    structure.AddConnection(1, 2, 3);
    expectChords(structure, {{1, 1, 2}, {2, 2, 3}});
    ASSERT_EQ(structure.connections.size(), 1u);
    const Traffic::Connection& first = structure.connections.front();
    EXPECT_EQ(first.axis.id, 2);
    EXPECT_EQ(first.in.id, 1);
    EXPECT_EQ(first.out.id, 2);

    // The same move a second time is refused, and the message lists the three axis ids as they
    // were passed.
    EXPECT_EQ(failureOf([&] { structure.AddConnection(1, 2, 3); }),
              "failed to add connection: 1; 2; 3");
    structure.AddConnection(2, 3, 4);  // reuses chord 2
    expectChords(structure, {{1, 1, 2}, {2, 2, 3}, {3, 3, 4}});
    EXPECT_EQ(structure.connections.front().axis.id, 3);  // newest first
    EXPECT_EQ(structure.connections.front().in.id, 2);
}

TEST(Structure, ConnectionSetupNeedsAChordAndChordsThatMeet) {
    Structure structure;
    placeAxes(structure, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    structure.AddConnection(1, 2, 3);
    structure.AddConnection(2, 3, 4);
    // One call of Setup by chord ids, with 0 for no chord on that side. The axis is compared only
    // when no failure is expected.
    struct Case {
        int32_t in, out;
        std::string failure;
        int32_t axis;
    };
    // The two moves above leave chords 1 (1 - 2), 2 (2 - 3) and 3 (3 - 4). Chord 1 ends at axis 2,
    // where chord 2 starts, so {1, 2} meets at axis 2; chord 3 starts at axis 3, so {1, 3} does
    // not meet.
    const std::vector<Case> cases = {
        {1, 2, "", 2},
        {1, 0, "", 2},  // a dead end at the chord's end
        {0, 3, "", 3},  // a start at the chord's start
        {0, 0, "null-connection", 0},
        {1, 3, "Connection::Setup() failed: 1 and 3 are not connected", 0},
        {9, 0, "Traffic::Ref<T>::Bind() failed: no item with ID==9", 0},
    };
    for (const Case& c : cases) {
        Traffic::Connection connection;
        EXPECT_EQ(failureOf([&] { connection.Setup(structure.chords, c.in, c.out); }), c.failure)
            << c.in << " " << c.out;
        if (c.failure.empty()) {
            EXPECT_EQ(connection.axis.id, c.axis) << c.in << " " << c.out;
        }
    }
}

TEST(Structure, AReferenceBindsByIdAndIdZeroStaysUnbound) {
    Structure structure;
    placeAxes(structure, {{0, 0}, {10, 0}});
    Traffic::Ref<Traffic::Axis> none;
    none.Bind(structure.axes);
    EXPECT_EQ(none.item, nullptr);
    Traffic::Ref<Traffic::Axis> second{2, nullptr};
    second.Bind(structure.axes);
    // Binding stores the address of the structure's own axis, not of a copy.
    EXPECT_EQ(second.item, &structure.axes.at(2));
    Traffic::Ref<Traffic::Axis> missing{7, nullptr};
    EXPECT_EQ(failureOf([&] { missing.Bind(structure.axes); }),
              "Traffic::Ref<T>::Bind() failed: no item with ID==7");
}

// A road 1 - 2 - 3 with ends at spawners and terminators as each case sets them.
struct TerminalCase {
    const char* name;
    std::vector<int32_t> spawners, terminators;
    std::string failure;
    // The connections at axis 1 and axis 3 afterwards, as (in, out) chord ids.
    std::vector<std::pair<int32_t, int32_t>> atStart, atEnd;
};

TEST(Structure, TerminalConnectionsLetCarsInAtSpawnersAndOutAtTerminators) {
    const std::vector<TerminalCase> cases = {
        {"spawner at the start, terminator at the end", {1}, {3}, "", {{0, 1}}, {{2, 0}}},
        {"neither", {}, {}, "", {}, {}},
        {"terminator at the start", {}, {1}, "chord #1is started from node (#1) with terminator", {}, {}},
        {"spawner at the end", {3}, {}, "chord #2is ended in node (#3) with spawner", {}, {}},
        {"both on one axis", {1}, {1},
         "Structure::AddTerminalConnections() failed: terminator covers spawner", {}, {}},
        {"on a connected axis", {2}, {},
         "Axis #2connection at spawner or terminator is not allowed", {}, {}},
    };
    for (const TerminalCase& c : cases) {
        Structure structure;
        placeAxes(structure, {{0, 0}, {10, 0}, {20, 0}});
        // Gives chord 1 into axis 2 and chord 2 out of it. Axis 2 is then the connected one, while
        // axes 1 and 3 are open ends.
        structure.AddConnection(1, 2, 3);
        for (int32_t axis : c.spawners) structure.spawners.push_back({{axis, nullptr}});
        for (int32_t axis : c.terminators) structure.terminators.push_back({{axis, nullptr}});
        EXPECT_EQ(failureOf([&] { structure.AddTerminalConnections(); }), c.failure) << c.name;
        // After a refusal only the message counts; the connections left behind are not compared.
        if (!c.failure.empty()) continue;
        std::vector<std::pair<int32_t, int32_t>> atStart, atEnd;
        // The connection at axis 2 comes from the setup and is passed over. At a spawner the pair
        // is (0, 1), nothing in and chord 1 out; at a terminator it is (2, 0).
        for (const Traffic::Connection& connection : structure.connections) {
            if (connection.axis.id == 1) atStart.push_back({connection.in.id, connection.out.id});
            if (connection.axis.id == 3) atEnd.push_back({connection.in.id, connection.out.id});
        }
        EXPECT_EQ(atStart, c.atStart) << c.name;
        EXPECT_EQ(atEnd, c.atEnd) << c.name;
    }
}

TEST(Structure, AxisReferencesListEveryChordConnectionAndEnd) {
    Structure structure;
    placeAxes(structure, {{0, 0}, {10, 0}, {20, 0}});
    structure.AddConnection(1, 2, 3);
    structure.spawners.push_back({{1, nullptr}});
    structure.terminators.push_back({{3, nullptr}});
    structure.AddTerminalConnections();
    structure.SetupAxisReferences();
    // Fills the item pointers from the ids. The checks on in.item, to.item and axis.item below
    // rest on this call, while the lists in the axes come from SetupAxisReferences.
    structure.BindReferences();
    const Traffic::Axis& middle = structure.axes.at(2);
    EXPECT_EQ(middle.id, 2);
    EXPECT_EQ(middle.inChords, std::vector<Traffic::Chord*>{&structure.chords.at(1)});
    EXPECT_EQ(middle.outChords, std::vector<Traffic::Chord*>{&structure.chords.at(2)});
    EXPECT_EQ(middle.chords.size(), 2u);
    // The terminal connections belong to axes 1 and 3, so the middle axis lists just the one from
    // AddConnection.
    ASSERT_EQ(middle.connections.size(), 1u);
    EXPECT_EQ(middle.connections[0]->in.item, &structure.chords.at(1));
    EXPECT_EQ(structure.axes.at(1).spawner, &structure.spawners.front());
    EXPECT_EQ(structure.axes.at(3).terminator, &structure.terminators.front());
    EXPECT_EQ(structure.chords.at(2).to.item, &structure.axes.at(3));
    EXPECT_EQ(structure.spawners.front().axis.item, &structure.axes.at(1));
}

TEST(Structure, AxisReferencesRefuseClosedChordsAndSharedEndsWithALine) {
    struct Case {
        const char* name;
        std::function<void(Structure&)> spoil;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"closed chord", [](Structure& s) { s.chords[9] = {{1, nullptr}, {1, nullptr}}; },
         "Structure::SetupAxisReferences() failed: chord is closed (start==end)."},
        {"two terminators",
         [](Structure& s) { s.terminators = {{{1, nullptr}}, {{1, nullptr}}}; },
         "two (ore more) terminators are using one axis"},
        {"two spawners", [](Structure& s) { s.spawners = {{{1, nullptr}}, {{1, nullptr}}}; },
         "two (ore more) spawners are using one axis"},
        {"spawner and terminator",
         [](Structure& s) {
             s.spawners = {{{1, nullptr}}};
             s.terminators = {{{1, nullptr}}};
         },
         "has spawner and terminator"},
    };
    for (const Case& c : cases) {
        Structure structure;
        placeAxes(structure, {{0, 0}, {10, 0}});
        c.spoil(structure);
        // The failure is reported twice, in what is thrown and as a line on stderr that puts the
        // axis in front. Capturing starts anew for each case, so a line cannot be taken for that
        // of an earlier case.
        testing::internal::CaptureStderr();
        EXPECT_EQ(failureOf([&] { structure.SetupAxisReferences(); }), c.failure) << c.name;
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_NE(line.find("Axis1" + c.failure), std::string::npos) << c.name << ": " << line;
    }
}

TEST(Structure, AxisReferencesKeepChordIdOrderAndConnectionListOrder) {
    Structure structure;
    // A star around axis 1: chords leave and arrive in turns of their ids.
    placeAxes(structure, {{0, 0}, {10, 0}, {0, 10}, {-10, 0}});
    structure.chords[1] = {{2, nullptr}, {1, nullptr}};
    structure.chords[2] = {{1, nullptr}, {3, nullptr}};
    structure.chords[3] = {{4, nullptr}, {1, nullptr}};
    structure.chords[4] = {{1, nullptr}, {2, nullptr}};
    // The chords these moves need are there already, so their ids stay as set: the moves become
    // (1, 2), (3, 4) and (1, 4). New connections go to the front of the list, which is why the
    // axis lists them in reverse below.
    structure.AddConnection(2, 1, 3);
    structure.AddConnection(4, 1, 2);
    structure.AddConnection(2, 1, 2);
    structure.SetupAxisReferences();
    const Traffic::Axis& hub = structure.axes.at(1);
    const auto chord = [&](int32_t id) { return &structure.chords.at(id); };
    EXPECT_EQ(hub.chords, (std::vector<Traffic::Chord*>{chord(1), chord(2), chord(3), chord(4)}));
    EXPECT_EQ(hub.inChords, (std::vector<Traffic::Chord*>{chord(1), chord(3)}));
    EXPECT_EQ(hub.outChords, (std::vector<Traffic::Chord*>{chord(2), chord(4)}));
    std::vector<std::pair<int32_t, int32_t>> moves;
    for (const Traffic::Connection* connection : hub.connections)
        moves.push_back({connection->in.id, connection->out.id});
    EXPECT_EQ(moves, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {3, 4}, {1, 2}}));
}

TEST(Structure, AxisReferencesBlameTheFirstFaultyAxis) {
    struct Case {
        const char* name;
        std::function<void(Structure&)> spoil;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a closed chord is met at the first axis",
         [](Structure& s) {
             // The closed chord lies at axis 3 and the doubled spawners at axis 2, yet axis 1 is
             // named: the chord check comes up at the first axis looked at, whichever axis the
             // chord touches.
             s.spawners = {{{2, nullptr}}, {{2, nullptr}}};
             s.chords[1] = {{3, nullptr}, {3, nullptr}};
         },
         "Axis1Structure::SetupAxisReferences() failed: chord is closed (start==end)."},
        {"two spawners at 2 before two terminators at 3",
         [](Structure& s) {
             // Axes are looked at in id order, so the fault at 2 is reported and the one at 3 is
             // not reached, although the terminators are set first here.
             s.terminators = {{{3, nullptr}}, {{3, nullptr}}};
             s.spawners = {{{2, nullptr}}, {{2, nullptr}}};
         },
         "Axis2two (ore more) spawners are using one axis"},
        {"two terminators before two spawners at one axis",
         [](Structure& s) {
             // Both faults lie at one axis, and the terminators are the ones reported.
             s.spawners = {{{3, nullptr}}, {{3, nullptr}}};
             s.terminators = {{{3, nullptr}}, {{3, nullptr}}};
         },
         "Axis3two (ore more) terminators are using one axis"},
        {"ends at axes that are not there are left out",
         [](Structure& s) {
             // Two spawners share axis 7, but no axis has that id, so they raise no failure. The
             // spawner and the terminator at axis 3 are what is reported.
             s.spawners = {{{7, nullptr}}, {{7, nullptr}}, {{3, nullptr}}};
             s.terminators = {{{3, nullptr}}};
         },
         "Axis3has spawner and terminator"},
    };
    for (const Case& c : cases) {
        Structure structure;
        placeAxes(structure, {{0, 0}, {10, 0}, {20, 0}});
        c.spoil(structure);
        testing::internal::CaptureStderr();
        EXPECT_NE(failureOf([&] { structure.SetupAxisReferences(); }), "") << c.name;
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_NE(line.find(c.line), std::string::npos) << c.name << ": " << line;
    }
}

TEST(Structure, AConnectionSeesChordsAndConnectionsAddedBesideIt) {
    Structure structure;
    placeAxes(structure, {{0, 0}, {10, 0}, {20, 0}});
    structure.chords[1] = {{1, nullptr}, {2, nullptr}};
    structure.chords[2] = {{2, nullptr}, {3, nullptr}};
    structure.chords[3] = {{2, nullptr}, {3, nullptr}};  // the newest of two is taken
    structure.connections.push_front({});
    // Joins chord 1 to chord 3 by hand, leaving chord 2, which runs between the same axes as chord
    // 3, without a connection.
    structure.connections.front().Setup(structure.chords, 1, 3);
    // For 2 - 3 the chord with the higher id is picked, so this move is (1, 3), which exists. Had
    // chord 2 been picked, (1, 2) would have been a new connection and nothing would have failed.
    EXPECT_EQ(failureOf([&] { structure.AddConnection(1, 2, 3); }),
              "failed to add connection: 1; 2; 3");
    EXPECT_EQ(structure.chords.size(), 3u);

}

TEST(Structure, WithAGapInTheIdsANewChordTakesTheIdAfterTheCount) {
    Structure structure;
    placeAxes(structure, {{0, 0}, {10, 0}, {20, 0}});
    structure.chords[1] = {{1, nullptr}, {2, nullptr}};
    // Runs from 3 to 2, so it does not serve a move from 2 to 3: chords count in one direction
    // only. With two chords present, the next new one gets id 2 + 1 = 3, the id of this chord.
    structure.chords[3] = {{3, nullptr}, {2, nullptr}};
    structure.AddConnection(1, 2, 3);  // chord 3 becomes 2 - 3
    expectChords(structure, {{1, 1, 2}, {3, 2, 3}});
    EXPECT_EQ(structure.connections.front().out.id, 3);
    // Both new chords of this move take id 3 in turn, so the move does not meet.
    EXPECT_EQ(failureOf([&] { structure.AddConnection(3, 2, 1); }),
              "Connection::Setup() failed: 3 and 3 are not connected");
    // The chords written before the failure stay. Chord 3 was last written as 2 - 1, the outgoing
    // side of the refused move.
    expectChords(structure, {{1, 1, 2}, {3, 2, 1}});
}

TEST(Structure, TheNearestChordGivesThePointAndTheRoadsDirection) {
    Structure structure;
    // Chord 1 runs north along x = 0 from z 0 to 10, chord 2 east along z = 20 from x 0 to 10.
    placeAxes(structure, {{0, 0}, {0, 10}, {0, 20}, {10, 20}});
    structure.chords[1] = {{1, nullptr}, {2, nullptr}};
    structure.chords[2] = {{3, nullptr}, {4, nullptr}};
    struct Case {
        Vector3 point;
        Vector3 expected;
        float heading;
    };
    // The heading is atan2(dx, -dz) of the chord from start to end. Chord 1 has dx 0 and dz 10,
    // which gives half a turn; chord 2 has dx 10 and dz 0, a quarter turn.
    const float alongZ = std::atan2(0.0f, -10.0f);
    // The share along the chord is limited to 0..1. On chord 1, z 4 gives 0.4, z -5 gives -0.5 and
    // so 0, and z 13 gives 1.3 and so 1. That last point is about 3.2 from the end of chord 1 and
    // 7 from chord 2, so chord 1 is still the nearest.
    const std::vector<Case> cases = {
        {{3, 7, 4}, {0, 0, 4}, alongZ},          // beside the chord, height ignored
        {{-1, 0, -5}, {0, 0, 0}, alongZ},        // before its start: clamped to 0
        {{1, 0, 13}, {0, 0, 10}, alongZ},        // beyond its end: clamped to 1
        {{6, 0, 23}, {6, 0, 20}, std::atan2(10.0f, -0.0f)},
    };
    for (const Case& c : cases) {
        const Traffic::ChordProjection projection = structure.ProjectOnNearestChord(c.point);
        EXPECT_NEAR(projection.position.x, c.expected.x, 1e-5f);
        EXPECT_EQ(projection.position.y, 0);
        EXPECT_NEAR(projection.position.z, c.expected.z, 1e-5f);
        const QuaternionXYZW turn = hprToQuat(c.heading, 0, 0);
        const QuaternionXYZW& found = projection.orientation;
        // A quaternion and its negative are the same turn, so the absolute value of the dot
        // product is compared with 1 rather than the components one by one.
        EXPECT_NEAR(std::fabs(found.x * turn.x + found.y * turn.y + found.z * turn.z +
                              found.w * turn.w),
                    1, 1e-5f);
    }
}

TEST(Structure, ProjectionNeedsAChordAndTakesAPointChord) {
    // An axis alone is not enough: without a chord there is nothing to project on, and the call
    // fails.
    Structure empty;
    placeAxes(empty, {{0, 0}});
    EXPECT_EQ(failureOf([&] { empty.ProjectOnNearestChord({1, 0, 1}); }), "Empty structure");

    Structure point;
    // Both axes lie on one spot, so the chord has no length and no direction. The result is that
    // spot with an orientation that turns nothing; the exact comparisons would also fail on a NaN
    // from dividing by the length.
    placeAxes(point, {{5, 5}, {5, 5}});
    point.chords[1] = {{1, nullptr}, {2, nullptr}};
    const Traffic::ChordProjection projection = point.ProjectOnNearestChord({9, 0, 9});
    EXPECT_EQ(projection.position.x, 5);
    EXPECT_EQ(projection.position.z, 5);
    EXPECT_EQ(projection.orientation.w, 1);
}

}  // namespace

/*
 * Checks the binary form of a road network from both sides: a writer turns calls into records, and
 * buildFrom reads them into a Structure. The reader wants the network records first, then the
 * light controllers, then the light table, and an end record last, upon which it checks the whole.
 * One test compares a written crossing with the structure read back, another cuts its bytes at
 * each position, and others feed records put together by hand. Failures name the record by its
 * number, counted from 1, and by its code where that was read.
 */
#include "core/base/Random.h"
#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"
#include "traffic/CityNetworkRecords.h"
#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Traffic::NetworkRecord;
using Traffic::Structure;
using Traffic::TrafficLightRecord;

const TrafficLightRecord firstLight{u"trafficLight1", 674.239f, 660.274f, 1, 1, -50.919f};
// The blank at the end of the name is part of the data and must survive the round trip.
const TrafficLightRecord secondLight{u"trafficLight2 ", 710.149f, 607.847f, 2, 1, 83.505f};

// A road of five axes from a spawner to a terminator, a crossing of two more roads through its
// middle with one lowered axis, and one controller: its stop lines, a signal per phase and two
// lights. The calls come in no particular order; the writer puts the records in the reader's.
Formats::TrafficNetworkWriter crossing() {
    Formats::TrafficNetworkWriter network;
    network.light(firstLight);
    const std::vector<int32_t> road = network.multiAxis({0, 0}, {0, 40}, 5);  // 1 to 5
    network.host(1, 15, 3.5f);
    network.stopLine("sl1_1_1", 1);
    network.stopLine("sl1_1_2", 2);
    network.stopLine("sl1_1_1", 2);  // a repeated name keeps its first phase
    network.signal(1, road[1]);
    const int32_t west = network.axis({-20, 20});  // 6
    // The factor reaches past the second axis: from x = -20 towards x = 0, twice the way ends at x
    // = 20.
    const int32_t east = network.splitAxis(west, road[2], 2.0f);  // 7, at (20, 20)
    network.signal(2, west);
    network.lowered(east);
    network.spawner(road.front());
    network.terminator(road.back());
    network.path(road);
    // The path above already runs through road[2], so that axis ends up with two connections.
    network.connect(west, road[2], east);
    network.light(secondLight);
    return network;
}

TEST(CityNetworkData, WrittenAndReadTheNetworkComesBackWhole) {
    // Takes the first random number after the seed and then seeds again, so that the build draws
    // the same one for its only spawner. The factors turn 0 to 16383 into a time from 0 to just
    // under 4, the spawner's period.
    Base::srand(7);
    const float timer = float(Base::rand() % 16384) * 6.103288e-05f * 4.0f;
    Base::srand(7);
    Structure structure;
    buildFrom(structure, crossing().bytes());

    ASSERT_EQ(structure.axes.size(), 7u);
    // The construction point (20, 20) goes through the same calibration as the axis, which is why
    // the two can be compared exactly.
    const Vector2 east = Traffic::calibratedPoint({20, 20});
    EXPECT_EQ(structure.axes.at(7).x, east.x);  // calibrated as built
    EXPECT_EQ(structure.axes.at(7).y, east.y);
    EXPECT_TRUE(structure.axes.at(7).lowered);
    EXPECT_FALSE(structure.axes.at(6).lowered);
    EXPECT_EQ(structure.chords.size(), 6u);  // 4 along the road, 2 across
    ASSERT_EQ(structure.spawners.size(), 1u);
    // References in the data are ids; after the build they point at the structure's own axes.
    EXPECT_EQ(structure.spawners.front().axis.item, &structure.axes.at(1));
    EXPECT_EQ(structure.spawners.front().timer, timer);
    EXPECT_EQ(structure.spawners.front().period, 4.0f);
    EXPECT_EQ(structure.axes.at(5).terminator, &structure.terminators.front());
    // 3 along the road, 1 across, a start at the spawner and a dead end at the terminator.
    EXPECT_EQ(structure.connections.size(), 6u);
    // Axis 3 is the middle of the road's 2-3-4 and of the crossing's 6-3-7.
    EXPECT_EQ(structure.axes.at(3).connections.size(), 2u);

    ASSERT_EQ(structure.hosts.size(), 1u);
    const Traffic::SemaphorHost& host = structure.hosts.at(1);
    EXPECT_EQ(host.phaseTime, 15);
    EXPECT_EQ(host.transitionTime, 3.5f);
    EXPECT_EQ(host.stopLines, (std::map<std::string, int32_t>{{"sl1_1_1", 1}, {"sl1_1_2", 2}}));
    ASSERT_EQ(structure.semaphors.size(), 2u);
    EXPECT_EQ(structure.semaphors.front().phase, 1);
    EXPECT_EQ(structure.semaphors.front().axis.id, 2);
    EXPECT_EQ(structure.semaphors.back().axis.id, 6);
    EXPECT_EQ(structure.semaphors.back().host, &host);
    // The order of the light calls is kept, although one was the writer's first call and the other
    // its last.
    EXPECT_EQ(structure.lightTable, (std::vector<TrafficLightRecord>{firstLight, secondLight}));

    Traffic::FillTrafficLightTable(*structure.lights);
    EXPECT_EQ(structure.lights->table, structure.lightTable);
}

// The failure of building from the first bytes of the data only.
std::string cutFailure(const std::vector<uint8_t>& bytes, size_t cut) {
    // A new structure for each cut, as a failed build may leave the old one partly filled.
    Structure structure;
    return failureOf([&] { buildFrom(structure, {bytes.begin(), bytes.begin() + ptrdiff_t(cut)}); });
}

TEST(CityNetworkData, RecordsComeNetworkFirstThenControllersThenLightsAndEveryCutFails) {
    const std::vector<uint8_t> bytes = crossing().bytes();
    // A cut inside a record's fields names the record's number and code.
    std::map<int32_t, int32_t> codes;
    // Stops one byte short of the whole, which is the only length that may succeed.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::string failure = cutFailure(bytes, cut);
        // rfind from position 0 matches at the very start only, so this is a test for the prefix.
        EXPECT_EQ(failure.rfind("BuildCityTraffic failed: record #", 0), 0u) << cut << ": " << failure;
        // A cut between records, or inside a code, gives a message without a code and is passed
        // over. The 6 added below is the length of "(code ", and stoi stops by itself at the first
        // character that is no digit.
        const size_t code = failure.find("(code ");
        if (code != std::string::npos)
            codes[std::stoi(failure.substr(failure.find('#') + 1))] = std::stoi(failure.substr(code + 6));
    }
    using R = NetworkRecord;
    std::vector<R> order;
    // The map is sorted by record number, so the codes come out in the order of the bytes, however
    // many cuts fell into each record.
    for (const auto& [number, code] : codes) order.push_back(R(code));
    // The lights come last although one was written first. The end record is absent because it has
    // no fields that a cut could fall into.
    EXPECT_EQ(order, (std::vector<R>{R::MultiAxis, R::Axis, R::SplitAxis, R::Lowered, R::Spawner,
                                      R::Terminator, R::Path, R::Connect, R::Host, R::StopLine,
                                      R::StopLine, R::StopLine, R::Signal, R::Signal, R::Light,
                                      R::Light}));
}

// Records written by hand: a code and its fields.
struct Records {
    std::vector<uint8_t> bytes;
    // Each of these calls adds to the end of bytes and returns the object itself, so whole streams
    // can be chained. A case copies its chain before the temporary at its start goes.
    Records& code(NetworkRecord value) { return ints({int32_t(value)}); }
    Records& ints(std::initializer_list<int32_t> values) {
        Formats::BytesOut out(bytes);
        for (int32_t value : values) writeInt32(out, value);
        return *this;
    }
    Records& floats(std::initializer_list<float> values) {
        Formats::BytesOut out(bytes);
        for (float value : values) writeFloat(out, value);
        return *this;
    }
    Records& text(const std::string& value) {
        Formats::BytesOut out(bytes);
        writeString(out, value);
        return *this;
    }
    // Two axes, 1 at (0, 0) and 2 at (10, 0).
    Records& twoAxes() {
        // Takes up records #1 and #2, so in the cases the next record is #3.
        return code(NetworkRecord::Axis).floats({0, 0}).code(NetworkRecord::Axis).floats({10, 0});
    }
};

TEST(CityNetworkData, BadRecordsFailNamingTheirNumberAndCode) {
    using R = NetworkRecord;
    struct Case {
        Records records;
        std::string failure;
    };
    // Each failure is the start of the text after the common prefix; the cases that end in a colon
    // leave the rest open. A chord from axis 1 to itself passes as record #3 and is found only by
    // the checks at the end record, hence #4. The last case has no end record, so the reader fails
    // on looking for record #3.
    const std::vector<Case> cases = {
        {Records().ints({99}), "record #1 (code 99): unknown record"},
        {Records().code(R::MultiAxis).floats({0, 0, 1, 1}).ints({1}),
         "record #1 (code 1): MultiAxis failed: count below 2"},
        {Records().twoAxes().code(R::Connect).ints({1, 2, 9}), "record #3 (code 8): no axis #9"},
        {Records().twoAxes().code(R::Connect).ints({0, 1, 2}), "record #3 (code 8): no axis #0"},
        {Records().twoAxes().code(R::Path).ints({2, 1, 2}),
         "record #3 (code 9): AddPath failed: fewer than 3 axes"},
        {Records().twoAxes().code(R::Path).ints({1000000, 1}), "record #3 (code 9): "},
        {Records().twoAxes().code(R::Lowered).ints({3}), "record #3 (code 7): no axis #3"},
        {Records().code(R::StopLine).text("sl1_1_1").ints({1}),
         "record #1 (code 13): no light controller before it"},
        {Records().code(R::Host).ints({1}).floats({10, 1}).code(R::Host).ints({1}).floats({10, 1}),
         "record #2 (code 12): controller #1 made twice"},
        {Records().code(R::Host).ints({0}).floats({10, 1}),
         "record #1 (code 12): controller id 0 below 1"},
        {Records().twoAxes().code(R::Host).ints({1}).floats({10, 1}).code(R::Signal).ints({0, 1}),
         "record #4 (code 14): Semaphor::Setup() failed: hostId cant be zero"},
        {Records().code(R::Host).ints({1}).floats({10, 1}).code(R::Axis).floats({0, 0}),
         "record #2 (code 6): a network record after the light controller records"},
        {Records().code(R::Light).text("").floats({0, 0}).ints({1, 1}).floats({0})
             .code(R::Host).ints({1}).floats({10, 1}),
         "record #2 (code 12): a light controller record after the light table records"},
        {Records().code(R::Axis).floats({2e6f, 0}), "record #1 (code 6): axis #1 lies outside the world"},
        {Records().twoAxes().code(R::Connect).ints({1, 1, 2}).code(R::End),
         "record #4 (code 0): Structure::SetupAxisReferences() failed: chord is closed"},
        {Records().twoAxes(), "record #3: "},
    };
    for (const Case& c : cases) {
        Structure structure;
        const std::string failure = failureOf([&] { buildFrom(structure, c.records.bytes); });
        EXPECT_EQ(failure.rfind("BuildCityTraffic failed: " + c.failure, 0), 0u)
            << c.failure << "\n  got: " << failure;
    }
}

TEST(CityNetworkData, RoadsLongerThanAnyCitysAreRefused) {
    // 99 chords of 25 km, zigzagging across the whole construction plane.
    Records records;
    std::vector<int32_t> path;
    for (int32_t id = 1; id <= 100; ++id) {
        // Odd ids lie in one corner and even ids in the opposite one, so each chord is a diagonal
        // of 18000 * 1.414, about 25456.
        const float corner = id % 2 ? -9000.0f : 9000.0f;
        records.code(NetworkRecord::Axis).floats({corner, corner});
        path.push_back(id);
    }
    // The count goes first and the ids follow one by one, which gives the same bytes as a single
    // list.
    records.code(NetworkRecord::Path).ints({100});
    for (int32_t id : path) records.ints({id});
    records.code(NetworkRecord::End);
    Structure structure;
    const std::string failure = failureOf([&] { buildFrom(structure, records.bytes); });
    // 100 axes and the path come before it, so record #102 is the end record: the length is
    // checked once everything is built. The sum is about 2.5 million, of which the text holds only
    // the first digit.
    EXPECT_EQ(failure.rfind("BuildCityTraffic failed: record #102 (code 0): the chords run 2", 0), 0u)
        << failure;
}

TEST(CityNetworkData, LightControllersSetUpTheirPhases) {
    struct Case {
        float phaseTime, transitionTime, blinkTime;
    };
    // The third number is the blink time expected from the first two. It does not grow with the
    // phase: phases of 15 and 3 both get 1.5, while the short phase of 2 brings it down to 1.
    for (const Case& c : std::vector<Case>{{15, 3.5f, 1.5f}, {3, 0.5f, 1.5f}, {2, 1, 1}}) {
        Traffic::SemaphorHost host;
        // The values before Setup, checked so that the transition time found afterwards is known
        // to come from the call.
        EXPECT_EQ(host.transitionTime, 4.0f);
        EXPECT_TRUE(host.inTransition);
        EXPECT_EQ(host.currentPhase, 1);
        host.Setup(c.phaseTime, c.transitionTime);
        EXPECT_EQ(host.phaseCount, 2);
        EXPECT_EQ(host.blinkTime, c.blinkTime) << c.phaseTime;
        EXPECT_EQ(host.transitionTime, c.transitionTime);
        // One state for each of the two phases, all starting at 0.
        EXPECT_EQ(host.states, (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(host.previousStates, (std::vector<int32_t>{0, 0}));
    }
}

}  // namespace

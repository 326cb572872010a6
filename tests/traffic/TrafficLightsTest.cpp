/*
 * Checks the signal controllers on a fake clock, then the lights and graph nodes that follow them,
 * then the registry's searches. A controller alternates two phases, each opened by a change-over,
 * and gives each phase a state from 0 to 4, which becomes a triple of red, yellow and green lamp
 * values. Lights added to a controller hear of their phase's changes, while a signal opens or
 * closes the node of its axis. Times count from Setup, which leaves the controller at the start of
 * phase 1's change-over.
 */
#include "core/base/Transform.h"
#include "traffic/RoadGraph.h"
#include "traffic/Structure.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/TrafficLights.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Traffic::LampValues;
using Traffic::SemaphorHost;

// The state checks fall a whole step before and after a change, such as 3.45 and 3.55 around 3.5,
// so rounding in the summed steps cannot move a change past a check.
constexpr float step = 0.05f;

// Steps the controller on a fake clock from where it stands until the given time.
void runUntil(SemaphorHost& host, float& clock, float time) {
    // The half step of slack keeps rounding in the clock from adding or dropping a step: from 0 to
    // 0.05 it takes exactly one. A time already reached takes none.
    while (clock + step / 2 < time) {
        host.Update(step);
        clock += step;
    }
}

std::array<int32_t, 3> triple(const LampValues& lamps) {
    return {lamps.red, lamps.yellow, lamps.green};
}

// A light that keeps every lamp triple it is told.
class RecordingLight : public Traffic::TrafficLight {
public:
    // Adds an entry per call, so the list shows how often the light was told as well as what.
    void Update() override { told.push_back(triple(lamps)); }
    std::vector<std::array<int32_t, 3>> told;
};

// The expected states of both phases at a time. Cases must come in rising time, since the clock
// only runs forward.
struct StateCase {
    float time;
    int32_t phase1, phase2;
};

void expectStates(float phaseTime, float transitionTime, const std::vector<StateCase>& cases) {
    SemaphorHost host;
    host.Setup(phaseTime, transitionTime);
    float clock = 0;
    for (const StateCase& c : cases) {
        runUntil(host, clock, c.time);
        EXPECT_EQ(host.PhaseState(1), c.phase1) << phaseTime << " s at " << c.time;
        EXPECT_EQ(host.PhaseState(2), c.phase2) << phaseTime << " s at " << c.time;
        // The stored list counts from 0 while PhaseState counts phases from 1; both must agree.
        EXPECT_EQ(host.states, (std::vector<int32_t>{c.phase1, c.phase2})) << c.time;
    }
}

// With 15 s phases and 3.5 s change-overs a full cycle lasts 2 * (3.5 + 15) = 37 s. While one
// phase is yellow (4) the other is red and yellow (1), and while one is green (2) or ending (3)
// the other is red (0).
TEST(TrafficLights, ControllerRunsChangeOverGreenEndingThenTheOtherPhase) {
    // Phase 1: red and yellow for 3.5 s, green to 17 s, ending to 18.5 s, yellow to 22 s.
    expectStates(15, 3.5f, {{0.05f, 1, 4},
                            {3.45f, 1, 4},
                            {3.55f, 2, 0},
                            {16.95f, 2, 0},
                            {17.05f, 3, 0},
                            {18.45f, 3, 0},
                            {18.55f, 4, 1},
                            {21.95f, 4, 1},
                            {22.05f, 0, 2}});
    // A phase of 3 s ends for half of it.
    expectStates(3, 0.5f, {{1.95f, 2, 0}, {2.05f, 3, 0}, {3.45f, 3, 0}, {3.55f, 4, 1}});
}

TEST(TrafficLights, OneLongStepChangesOnePhaseAndCarriesTheRest) {
    SemaphorHost host;
    host.Setup(15, 3.5f);
    host.Update(100);
    EXPECT_EQ(host.currentPhase, 1);
    EXPECT_FALSE(host.inTransition);
    EXPECT_FLOAT_EQ(host.timer, 96.5f);
    host.Update(0);
    EXPECT_EQ(host.currentPhase, 2);
    EXPECT_TRUE(host.inTransition);
    EXPECT_FLOAT_EQ(host.timer, 81.5f);
}

// Phases count from 1, so 0 and 3 are the nearest numbers outside a controller of two.
TEST(TrafficLights, PhaseStateRefusesPhasesOutsideTheController) {
    SemaphorHost host;
    host.Setup(15, 3.5f);
    EXPECT_EQ(failureOf([&] { host.PhaseState(0); }), "wrong semaphor order #0");
    EXPECT_EQ(failureOf([&] { host.PhaseState(3); }), "wrong semaphor order #3");
}

TEST(TrafficLights, LampPatternsFollowThePhaseStates) {
    // Indexed by state. A green value of 2 marks the end of green, as distinct from a steady 1.
    const std::array<int32_t, 3> expected[5] = {
        {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}};
    for (int32_t state = 0; state < 5; ++state) {
        // Starting from 7 everywhere shows that each field is written, the spare ones included.
        LampValues lamps{7, 7, 7, {7, 7}};
        Traffic::LampPattern(state, lamps);
        EXPECT_EQ(triple(lamps), expected[state]) << state;
        EXPECT_EQ(lamps.spare[0], 0);
        EXPECT_EQ(lamps.spare[1], 0);
    }
    // A state outside 0 to 4 leaves the lamps as they were.
    LampValues kept{0, 1, 2};
    Traffic::LampPattern(5, kept);
    Traffic::LampPattern(-1, kept);
    EXPECT_EQ(triple(kept), (std::array<int32_t, 3>{0, 1, 2}));
}

TEST(TrafficLights, LightsAreToldOnlyWhenTheirPhaseChangesState) {
    Traffic::Structure structure;
    Traffic::TrafficLightRegistry& registry = *structure.lights;
    RecordingLight first, second;
    registry.lights[u"first"] = &first;
    registry.lights[u"second"] = &second;
    SemaphorHost host;
    host.Setup(15, 3.5f);
    SemaphorHost::AddAgent(registry, u"first", host, 1);
    SemaphorHost::AddAgent(registry, u"second", host, 2);
    EXPECT_EQ(failureOf([&] { SemaphorHost::AddAgent(registry, u"third", host, 1); }),
              "SemaphorHost::AddAgent() failed: no light named third");

    // Two cycles of 37 s, short of the third's start.
    float clock = 0;
    // The third cycle would start at 74 s and tell the first light red and yellow once more.
    runUntil(host, clock, 73);
    using Told = std::vector<std::array<int32_t, 3>>;
    const std::array<int32_t, 3> red{1, 0, 0}, redYellow{1, 1, 0}, green{0, 0, 1},
        ending{0, 0, 2}, yellow{0, 1, 0};
    // The starting state is not told: the first entry is the green at 3.5 s, and the last is the
    // red at 59 s.
    EXPECT_EQ(first.told,
              (Told{green, ending, yellow, red, redYellow, green, ending, yellow, red}));
    // This light starts yellow, so red at 3.5 s comes first; the last entry is the ending that
    // begins at 72.5 s.
    EXPECT_EQ(second.told,
              (Told{red, redYellow, green, ending, yellow, red, redYellow, green, ending}));
}

// One axis with its graph node and a controller of phases of 15 s, change-overs of 3.5 s.
class SignalTest : public testing::Test {
protected:
    // The signal is set up for phase 2 on axis 1 and holds the axis by its id until BindReferences
    // resolves it, so binding comes last.
    SignalTest() {
        structure.axes[1].node = &node;
        host = &structure.hosts[1];
        host->Setup(15, 3.5f);
        structure.semaphors.emplace_back().Setup(2, 1, host);
        structure.BindReferences();
    }

    Traffic::Structure structure;
    Traffic::GraphNode node;
    SemaphorHost* host = nullptr;
};

TEST_F(SignalTest, APhaseTwoNodeOpensOnlyWhilePhaseTwoIsGreen) {
    EXPECT_EQ(structure.semaphors.front().axis.item, &structure.axes.at(1));
    bool openedOnce = false;
    // 40 s cover a whole cycle of 37 s, in which phase 2 is green from 22 s to 37 s.
    for (int32_t frame = 0; frame < 40 / step; ++frame) {
        structure.Update(step);
        // The current phase is already 2 from 18.5 s, while the change-over still runs, so the
        // phase number alone would open the node too early.
        const bool phaseTwoGreen = !host->inTransition && host->currentPhase == 2;
        ASSERT_EQ(node.open, phaseTwoGreen) << "frame " << frame;
        const Traffic::Semaphor& signal = structure.semaphors.front();
        // A signal knows only red and green: it shows no yellow, and its green stays 1 while the
        // phase ends.
        EXPECT_EQ(triple(signal.lamps), phaseTwoGreen ? (std::array<int32_t, 3>{0, 0, 1})
                                                      : (std::array<int32_t, 3>{1, 0, 0}));
        openedOnce |= node.open;
    }
    // Without this the loop would also pass if neither the phase nor the node ever opened.
    EXPECT_TRUE(openedOnce);
}

TEST_F(SignalTest, ASignalWithoutHostOrNodeFails) {
    Traffic::Semaphor& signal = structure.semaphors.front();
    signal.host = nullptr;
    EXPECT_EQ(failureOf([&] { signal.Update(structure); }), "Semaphor::Update() failed: no host");
    // The host is put back, so that the next failure comes from the missing node alone.
    signal.host = host;
    structure.axes.at(1).node = nullptr;
    EXPECT_EQ(failureOf([&] { signal.Update(structure); }),
              "internal error: semaphor node has no axis.");
}

// A light standing at a ground point, its third row along the heading (radians, 0 along +z).
class PlacedLight : public Traffic::TrafficLight {
public:
    PlacedLight(float x, float z, float heading) {
        at.translation = {x, 5, z};
        at.setRotationY(heading);
        at.flags = ::Transform::Rotated | ::Transform::Translated;
    }
    void Update() override {}
    // Points into the light itself, so it is valid only while the light lives.
    const ::Transform* placement() const override { return &at; }
    ::Transform at;
};

TEST(TrafficLightRegistry, FindNearestMeasuresOnTheGroundAndTiesKeepTheFirstName) {
    Traffic::Structure structure;
    Traffic::TrafficLightRegistry& registry = *structure.lights;
    const Traffic::FoundLight none = registry.FindNearest({0, 0, 0});
    EXPECT_EQ(none.light, nullptr);
    EXPECT_EQ(none.distance, 100000000);

    // Both b and a lie 5 m from the origin on the ground (3-4-5 triangles). b is added first, yet
    // a must win, because ties go by name. The query's height of 100 would spoil the distance of 5
    // if height counted.
    PlacedLight b(3, 4, 0), a(-4, -3, 0), far(10, 0, 0);
    registry.lights[u"b"] = &b;
    registry.lights[u"a"] = &a;
    registry.lights[u"far"] = &far;
    const Traffic::FoundLight nearest = registry.FindNearest({0, 100, 0});
    EXPECT_EQ(nearest.light, &a);
    EXPECT_FLOAT_EQ(nearest.distance, 5);
}

TEST(TrafficLightRegistry, FindAheadSkipsLightsBehindOrFacingAway) {
    constexpr float pi = 3.14159265f;
    Traffic::Structure structure;
    Traffic::TrafficLightRegistry& registry = *structure.lights;
    // The three lights that must be skipped are all nearer than the right one, so distance alone
    // would pick wrongly. Headings compare by cosine with the direction looked in: -1 for
    // facingAway, 0 for aside and about 0.955 for ahead, which passes the limit of 0.8.
    PlacedLight behind(0, -5, 0), facingAway(0, 10, pi), aside(0, 20, pi / 2), ahead(1, 30, 0.3f),
        further(0, 40, 0);
    registry.lights[u"behind"] = &behind;
    registry.lights[u"facingAway"] = &facingAway;
    registry.lights[u"aside"] = &aside;
    registry.lights[u"ahead"] = &ahead;
    registry.lights[u"further"] = &further;

    std::u16string name = u"untouched";
    // The direction's height is ignored: {0, 3, 2} looks straight along +z.
    const Traffic::FoundLight found = registry.FindAhead({0, 0, 0}, {0, 3, 2}, 0.8f, name);
    EXPECT_EQ(found.light, &ahead);
    EXPECT_NEAR(found.distance, std::hypot(1.0f, 30.0f), 1e-4f);
    EXPECT_EQ(name, u"ahead");

    // A narrower cone leaves the turned light out.
    EXPECT_EQ(registry.FindAhead({0, 0, 0}, {0, 0, 1}, 0.99f, name).light, &further);
    name = u"untouched";
    // From z = 100 every light lies behind; a search that finds none leaves the name alone.
    EXPECT_EQ(registry.FindAhead({0, 0, 100}, {0, 0, 1}, 0.8f, name).light, nullptr);
    EXPECT_EQ(name, u"untouched");
}

}  // namespace

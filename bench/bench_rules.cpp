// One rule step of the player's car on the sample city's rule scene: every checker walks every
// segment, the red-light checker asks the controllers of each stop line touched. The car drives
// along the lane from the garage, so that it crosses lines as in a drive.
#include <benchmark/benchmark.h>

#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "builder/CityRules.h"
#include "formats/RuleSceneWriter.h"
#include "traffic/PDDCore.h"
#include "traffic/Structure.h"

#include <iostream>
#include <sstream>

namespace {

void ruleStep(benchmark::State& state) {
    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    const Builder::CityRoads roads(plan);
    const Builder::CityRules rules(plan, roads);
    std::istringstream text(Formats::ruleSceneText(rules.scene));

    PDDCore::Core& core = PDDCore::core();
    std::streambuf* saying = std::cerr.rdbuf(nullptr);
    core.InitStatics();
    std::cerr.rdbuf(saying);
    core.scene.Load(text);
    core.checkers.ResetAll(core);
    // Every stop line guarded, each red.
    Traffic::Structure lights;
    for (const PDDCore::LineSegment& segment : core.scene.segments)
        if (segment.type == PDDCore::LineType::stop)
            lights.hosts[int32_t(lights.hosts.size()) + 1].stopLines[segment.lineName] = 2;
    core.controllers = &lights;

    const Builder::RoadLane& lane = Builder::noLeftTurnLane(roads);
    PDDCore::Agent& agent = *core.player.Get();
    agent.speed = 10;
    float along = 0;
    for (auto _ : state) {
        along = along < lane.length() ? along + 1.0f / 6 : 0;
        const Vector2 at = lane.start + lane.direction() * along;
        agent.x = at.x;
        agent.z = at.y;
        core.Update(1.0f / 60);
        core.violations.clear();
    }
    state.counters["segments"] = double(core.scene.segments.size());
    PDDCore::resetCore();
}

}  // namespace

BENCHMARK(ruleStep)->Unit(benchmark::kMicrosecond);

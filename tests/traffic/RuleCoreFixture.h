#pragma once

#include "traffic/PDDCore.h"
#include "traffic/TrafficSharedState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The process's rule core afresh, with no traffic bubble, and its player's agent entered.
class RuleCoreTest : public testing::Test {
protected:
    static constexpr float frame = 1.0f / 60;

    RuleCoreTest() {
        testing::internal::CaptureStderr();
        core.InitStatics();
        testing::internal::GetCapturedStderr();
    }
    ~RuleCoreTest() override {
        PDDCore::resetCore();
        TrafficSharedState::reset();
    }

    // A line of one or more segments through the points, its name listing them as a chain.
    void addLine(const std::string& name, int32_t type, const std::vector<Vector2>& points) {
        std::vector<int32_t>& chain = core.scene.chains[name];
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            chain.push_back(int32_t(core.scene.segments.size()));
            core.scene.segments.push_back({points[i], points[i + 1], type, name});
        }
    }

    PDDCore::Agent& player() { return *core.player.Get(); }

    // One rule step with the player at that ground point and speed.
    void stepAt(float x, float z, float speed = 0, float dt = frame) {
        player().x = x;
        player().z = z;
        player().speed = speed;
        core.Update(dt);
    }

    std::vector<std::string> drained() {
        std::vector<std::string> ids;
        drainPddViolations(ids);
        return ids;
    }

    static PDDCore::Core& freshCore() {
        TrafficSharedState::reset();
        PDDCore::resetCore();
        return PDDCore::core();
    }

    PDDCore::Core& core = freshCore();
};

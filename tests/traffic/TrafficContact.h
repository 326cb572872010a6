#pragma once

#include "builder/CityPlan.h"
#include "builder/SampleObjects.h"
#include "car/CarSampleDrive.h"
#include "game/ObjManager.h"
#include "render/IRender.h"
#include "tools/play/KerbCast.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/RoadGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace TrafficContactFixture {

using Traffic::GraphNode;
using Traffic::TrafficAgent;

// Whether the lane's kerb-side pavement runs on from 5 m behind the node to that far ahead
// (metres) with no standing prop on it: a hatch that glances off a car standing there and runs on
// up the pavement meets no prop.
inline bool pavementClearAhead(const GraphNode& node, float ahead) {
    if (node.turns.size() != 1 || !node.turns[0].to) return false;
    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    Vector2 forward{node.turns[0].to->x - node.x, node.turns[0].to->z - node.z};
    forward = forward * (1 / forward.length());
    const Vector2 right{forward.y, -forward.x};
    const Vector2 at{node.x, node.z};
    // The pavement beyond the kerb 3 m to the right of the lane.
    for (float along = -5; along <= ahead; along += 2)
        for (float side : {3.5f, 5.5f})
            if (!Builder::onPavement(plan, at + forward * along + right * side)) return false;
    static const std::vector<Builder::StandingPropBox> props = Builder::standingPropBoxes(plan);
    return std::none_of(props.begin(), props.end(), [&](const Builder::StandingPropBox& prop) {
        const Vector3& p = prop.placement.translation;
        const Vector2 d = Vector2{p.x, p.z} - at;
        const float along = d.dot(forward), side = d.dot(right);
        return along > -7 && along < ahead + 2 && side > 0 && side < 8;
    });
}

// The hatch among the sample city's traffic, with one traffic car of the kind asked for (the
// first free car otherwise) standing on the lane nearest to the hatch's start, as one queued at
// a light stands; the rest of the traffic gone and none to come.
class TrafficContact : public CarSampleDrive {
protected:
    explicit TrafficContact(const std::string& kind = "", float clearAhead = 0) {
        AIBubble& bubble = *AIBubble::instance();
        Traffic::AgentManager& agents = bubble.agents;
        const std::list<AIAmbientCar*> driving = agents.activeCars;
        for (AIAmbientCar* ambient : driving) agents.ReleaseCar(ambient, false);
        for (AIAmbientCar* free : agents.freeCars) {
            const bool wanted = kind.empty() ? !free->special : free->hiNode->getName() == kind;
            if (wanted && !standing) standing = free;
        }
        const Vector3 ahead = start.translation + rowOf(start.toMatrix4(), 2) * 15;
        float best = 1e9f;
        for (GraphNode& node : bubble.graph.nodes) {
            if (node.lowered || node.turns.size() != 1) continue;
            if (clearAhead > 0 && !pavementClearAhead(node, clearAhead)) continue;
            const float d = std::hypot(node.x - ahead.x, node.z - ahead.z);
            if (d < best) best = d, place = &node;
        }
        // A pedestrian on the pavement, run over, would stop the hatch with a fine's window.
        if (ObjManager* objects = entity<ObjManager>("glob\\objManager")) objects->disable();
        // The hatch near such a place, which may lie far from its start: the traffic keeps no
        // car far from it.
        if (clearAhead > 0 && place) car->setTransform(placeBehind({place->x, 0, place->z}, 0, 30));
        if (standing) stand();
    }

    // The car standing at its place again, driven by a new agent that never moves, the only one.
    void stand() {
        Traffic::AgentManager& agents = AIBubble::instance()->agents;
        standing->attachAgent(nullptr);
        agents.Clear();
        for (GraphNode& node : AIBubble::instance()->graph.nodes) node.count = 0;
        agents.freeCars.push_back(standing);
        // The traffic spawns no police car within sight of the camera, which stands by the
        // hatch from the level's first frame: it looks from far off while this one is placed.
        const Matrix4 view = camera->matrix;
        camera->matrix.m[3][0] += 10000;
        const bool spawned = agents.SpawnAgent(place);
        camera->matrix = view;
        ASSERT_TRUE(spawned);
        agent = &agents.agents.back();
        agent->speed = agent->maxSpeed = 0;
        application->update(frameTime);
    }

    // The standing car's lane moved sideways towards the kerb on its right, so that the car's
    // side stands gap metres from the kerb face.
    void moveToKerb(float gap) {
        const Vector3 right{std::cos(agent->heading), 0, -std::sin(agent->heading)};
        const float toKerb = kerbAside(agent->position, right);
        const float shift = toKerb - standing->shape->extents.halfExtents.x - gap;
        for (GraphNode* node : {agent->path.cur, agent->path.next}) {
            node->x += right.x * shift;
            node->z += right.z * shift;
        }
        application->update(frameTime);
    }

    // How far the kerb face on the right stands from the point, metres across.
    static float kerbAside(const Vector3& point, const Vector3& right) {
        const Vector3 ground{point.x, 0, point.z};
        const std::optional<Vector3> kerb = nearestKerb(ground, right, 5);
        EXPECT_TRUE(kerb) << "no kerb beside the lane";
        return kerb ? (*kerb - ground).dot(right) : 0;
    }

    // The camera held above the point, looking down: a crashed car behind the camera goes back
    // to its pool, and one that the hatch still meets must stay.
    void holdCameraAbove(const Vector3& point) {
        camera->active = false;
        camera->matrix = Matrix4::identity;
        camera->matrix.m[1][0] = 0, camera->matrix.m[1][2] = 1;
        camera->matrix.m[2][1] = -1, camera->matrix.m[2][2] = 0;
        camera->matrix.m[3][0] = point.x, camera->matrix.m[3][1] = 12, camera->matrix.m[3][2] = point.z;
        camera->render->setCamera(camera->fov, 0.1f, 6000.0f, camera->matrix);
    }

    // The hatch facing heading, the distance back along it from the point.
    ::Transform placeBehind(const Vector3& point, float heading, float distance) {
        ::Transform placed;
        placed.setRotationY(heading);
        placed.translation = point - Vector3{std::sin(heading), 0, std::cos(heading)} * distance;
        placed.translation.y = start.translation.y;
        placed.flags |= ::Transform::Translated;
        return placed;
    }

    GraphNode* place = nullptr;
    TrafficAgent* agent = nullptr;
    AIAmbientCar* standing = nullptr;
};

// The kinds of the sample's traffic cars, by scene.
inline const char* const kinds[] = {"policeScn",  "hatchScn",   "limoScn",     "sedanScn",
                                    "compactScn", "offroadScn", "roadsterScn", "microScn"};

}  // namespace TrafficContactFixture

using TrafficContactFixture::TrafficContact;

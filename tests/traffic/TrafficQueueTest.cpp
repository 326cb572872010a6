// A queue of traffic cars of one kind forming behind the hatch parked at its start.
#include "car/CarSampleDrive.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficSharedState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

namespace {

using Traffic::GraphNode;
using Traffic::TrafficAgent;

// How far a box reaches from its centre to the farther end along its length.
float reach(const Extents& box) {
    // The box need not be centred on the car's origin: with a centre at 0.3 and a half length of 2
    // the ends lie at 2.3 and -1.7, and 2.3 is returned. Using that for nose and tail alike can
    // make a measured gap smaller than the real one, but not larger.
    const float centre = box.transform.translation.z;
    return std::max(std::fabs(centre + box.halfExtents.z), std::fabs(centre - box.halfExtents.z));
}

float reach(const AIAmbientCar& car) {
    return reach(car.shape->extents);
}

enum Kind { Shortest, Longest };

// The helpers go in order: keepOnly empties the roads and fills the pool, then standOnStraightLane
// parks the hatch, and the queue is spawned at the node it returns.
class TrafficQueue : public CarSampleDrive, public testing::WithParamInterface<Kind> {
protected:
    // The traffic gone, none to come, and only the ordinary cars of the kind in the pool.
    void keepOnly(Kind kind) {
        AIBubble& bubble = *AIBubble::instance();
        Traffic::AgentManager& agents = bubble.agents;
        // A copy, so that the loop stays valid whatever ReleaseCar does to activeCars.
        const std::list<AIAmbientCar*> driving = agents.activeCars;
        for (AIAmbientCar* ambient : driving) agents.ReleaseCar(ambient, false);
        agents.Clear();
        for (GraphNode& node : bubble.graph.nodes) node.count = 0;
        std::vector<AIAmbientCar*> ordinary;
        for (const Base::RCRef<HEntity>& handle : bubble.cars)
            if (auto car = Base::dynamicRefCast<AIAmbientCar>(HEntity::entityOf(handle)))
                if (!car->special) ordinary.push_back(car.get());
        // For an empty range minmax_element gives the end iterator, and one of its results is
        // dereferenced below.
        ASSERT_FALSE(ordinary.empty());
        const auto [shortest, longest] = std::minmax_element(
            ordinary.begin(), ordinary.end(),
            [](const AIAmbientCar* a, const AIAmbientCar* b) { return reach(*a) < reach(*b); });
        const float kept = reach(kind == Shortest ? **shortest : **longest);
        // Exact comparison works because equal boxes go through the same arithmetic, so each
        // ordinary car that reaches as far as the chosen one joins the pool.
        for (AIAmbientCar* car : ordinary)
            if (reach(*car) == kept) agents.freeCars.push_back(car);
    }

    // The hatch standing on a lane node with a straight stretch of lane of at least that length
    // behind it; the stretch's first node.
    GraphNode* standOnStraightLane(float length) {
        std::map<const GraphNode*, GraphNode*> before;
        // Only nodes with a single way on are entered, so a walk back stops where a lane comes out
        // of a branching node. Where several lanes lead into one node, the last in the graph's
        // order is kept.
        for (GraphNode& node : AIBubble::instance()->graph.nodes)
            if (node.turns.size() == 1 && node.turns.front().to)
                before[node.turns.front().to] = &node;
        const auto direction = [](const GraphNode& from, const GraphNode& to) {
            return Vector3{to.x - from.x, 0, to.z - from.z}.normalized();
        };
        for (GraphNode& end : AIBubble::instance()->graph.nodes) {
            if (end.lowered || end.turns.size() != 1 || !end.turns.front().to) continue;
            const Vector3 along = direction(end, *end.turns.front().to);
            GraphNode* first = &end;
            // Each stretch is compared with the direction at the hatch, not with its neighbour, so
            // small bends cannot add up; 0.999 allows about 2.6 degrees.
            while (before.count(first) && direction(*before[first], *first).dot(along) > 0.999f) {
                first = before[first];
                if (std::hypot(first->x - end.x, first->z - end.z) < length) continue;
                ::Transform placed;
                // Heading zero looks along +z and grows towards +x, matching the forward vector
                // the test builds from sine and cosine.
                placed.setRotationY(std::atan2(along.x, along.z));
                placed.translation = {end.x, start.translation.y, end.z};
                placed.flags |= ::Transform::Translated;
                car->setTransform(placed);
                run(0.5f);  // the camera comes after the hatch
                return first;
            }
        }
        return nullptr;
    }
};

// Between the front of each car of the queue and the back of the car or the hatch ahead of it in
// its lane, metres; the smallest over the run.
TEST_P(TrafficQueue, EachCarStopsAMetreOrMoreBehindTheCarAhead) {
    keepOnly(GetParam());
    const size_t kept = AIBubble::instance()->agents.freeCars.size();
    ASSERT_GE(kept, 2u) << "cars of the kind in the pool";
    const size_t queued = std::min<size_t>(kept, 3);
    GraphNode* spawnAt = standOnStraightLane(60);
    ASSERT_NE(spawnAt, nullptr);

    Traffic::AgentManager& agents = AIBubble::instance()->agents;
    const float hatchReach = reach(car->getBounds());
    float smallestGap = 1e9f;
    std::ostringstream where;
    for (int32_t i = 0; i < int32_t(12 / frameTime); ++i) {
        // A refused spawn is simply tried again on the next frame, until the queue has its full
        // number.
        if (agents.agents.size() < queued) agents.SpawnAgent(spawnAt);
        application->update(frameTime);
        const Vector3 hatch = car->getTransform().translation;
        for (const TrafficAgent& follower : agents.agents) {
            const Vector3 forward{std::sin(follower.heading), 0, std::cos(follower.heading)};
            const auto gapTo = [&](const Vector3& centre, float reachBack) {
                const Vector3 offset{centre.x - follower.splineX, 0, centre.z - follower.splineZ};
                // The offset is projected on the follower's heading, and aside is its distance
                // from that line. With heading 0 and an offset of (1, 0, 10) they are 10 and 1;
                // reaches of 2.3 and 2.2 then leave a gap of 5.5.
                const float along = offset.dot(forward);
                const float aside = std::fabs(offset.x * forward.z - offset.z * forward.x);
                // Drops whatever is behind the follower or more than 2 m to its side. Of two cars
                // heading the same way in one lane, only the rear one measures the gap.
                if (along <= 0 || aside > 2) return;
                const float gap = along - reach(*follower.car) - reachBack;
                if (gap < smallestGap) {
                    smallestGap = gap;
                    where.str("");
                    where << "at " << i * frameTime << " s, " << along << " m between centres";
                }
            };
            gapTo(hatch, hatchReach);
            for (const TrafficAgent& ahead : agents.agents)
                if (&ahead != &follower)
                    gapTo({ahead.splineX, 0, ahead.splineZ}, reach(*ahead.car));
        }
    }
    int32_t standing = 0;
    for (const TrafficAgent& agent : agents.agents) {
        EXPECT_FALSE(agent.crashed) << "a car touched the hatch or another";
        standing += agent.speed == 0;
    }
    // This fails too when fewer cars than wanted could be spawned in the 12 seconds.
    EXPECT_EQ(size_t(standing), queued) << "cars standing in the queue";
    EXPECT_GE(smallestGap, 1.0f) << where.str();
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrafficQueue, testing::Values(Shortest, Longest),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return info.param == Shortest ? "Shortest" : "Longest";
                         });

}  // namespace

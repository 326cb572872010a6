#pragma once

#include "builder/CityNetwork.h"
#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "core/base/Streams.h"
#include "core/entity/EntityMng.h"
#include "physics/PhysWorld.h"
#include "support/TempFolder.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/AmbientTestScenes.h"
#include "traffic/TrafficGraphFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// The sample city's traffic alone, seeded: the bubble of the sample plan's network, active, its
// cars built as test boxes with the special ones where the game puts them, in a physics world
// without ground; no game, no scene manager.
class SampleCityTraffic : public TrafficStateTest {
protected:
    SampleCityTraffic() {
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        TrafficSharedState::instance().nodeFileName = folder / "trafficNodes.cfg";
        world->create();
        const Builder::CityNetwork network{Builder::CityRoads(Builder::CityPlan::sample())};
        aimstream in(network.bytes.data(), int32_t(network.bytes.size()));
        bubble = new AIBubble;
        testing::internal::CaptureStderr();  // the network's and the spawner's reports
        try {
            bubble->init(in, Base::Name("res"), Entity::Fresh);
        } catch (...) {
            testing::internal::GetCapturedStderr();
            throw;
        }
        testing::internal::GetCapturedStderr();
        const int32_t n = int32_t(bubble->cars.size());
        for (int32_t d = 0; d < n; ++d) {
            auto car =
                Base::dynamicRefCast<AIAmbientCar>(HEntity::entityOf(bubble->cars[size_t(d)]));
            car->buildCar("AmbientTestScn");
            car->special = AIBubble::carSceneName(d, n) == AIAmbientCar::specialScene;
            bubble->agents.freeCars.push_back(car.get());
        }
        bubble->active = true;
    }
    ~SampleCityTraffic() override {
        bubble = nullptr;
        world->destroy();
        EntityMng::setInstance(nullptr);
    }

    // The player's car at the ground point heading along the direction, the camera behind it
    // looking the same way.
    void placePlayer(const Vector3& at, const Vector3& direction) {
        const Vector3 forward = Vector3{direction.x, 0, direction.z}.normalized();
        bubble->centre = {at.x, 0, at.z};
        bubble->cameraPos = bubble->centre - forward * cameraBehind;
        placeTrafficCamera(bubble->cameraPos + Vector3{0, cameraHeight, 0}, forward);
    }

    // The lane node nearest the point, clear of junctions.
    Traffic::GraphNode* nodeNearest(const Vector3& point) {
        Traffic::GraphNode* nearest = nullptr;
        float shortest = 0;
        for (Traffic::GraphNode& node : bubble->graph.nodes) {
            const float distance = std::hypot(node.x - point.x, node.z - point.z);
            if (node.turns.size() == 1 && (!nearest || distance < shortest)) {
                nearest = &node;
                shortest = distance;
            }
        }
        return nearest;
    }

    static constexpr float cameraBehind = 6, cameraHeight = 2;

    TempFolder folder;
    Base::RCRef<PhysWorld> world{new PhysWorld};
    Base::RCRef<AIBubble> bubble;
};

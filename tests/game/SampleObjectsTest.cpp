/*
 * Starts the application without a window, loads the level and checks, through its object manager,
 * where the props were placed and how an animated figure moves. The fixture brings the game up in
 * its constructor and keeps a reference to the manager. The prop test walks the manager's objects,
 * while the figure tests add one of their own through figure() and step it by hand, so the
 * distances expected do not depend on frame timing.
 */
#include "app/Application.h"
#include "builder/CityPlan.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityMng.h"
#include "game/AnimatedObject.h"
#include "game/ObjManager.h"
#include "game/PhysObj.h"
#include "scene/ANIMATION.h"
#include "support/EncodedBytes.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficLightObjects.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using Builder::CityPlan;

// The game started headless in the sample game folder: "glob\objManager" holds the level's
// objects.
class SampleObjects : public testing::Test {
protected:
    SampleObjects() {
        application = std::make_unique<Application>(nullptr);
        application->update(0.02f);
        startLevel(*application, 0.02f);
        manager = Base::dynamicRefCast<ObjManager>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))));
    }
    ~SampleObjects() override {
        // Give up the reference first, so the fixture does not keep the manager alive while the
        // application shuts down.
        manager = nullptr;
        application->terminate();
    }

    // A new figure from the manager, at the origin, shown at the high detail level.
    Base::RCRef<AnimatedObject> figure() {
        auto object = Base::dynamicRefCast<AnimatedObject>(
            manager->createObject("AnimatedObject")->getEntity());
        // init reads the object's settings from a stream, so one is built here holding a single
        // encoded string.
        std::vector<uint8_t> bytes =
            encodedBytes([](aostream& out) { writeString(out, "pedestrianFigure"); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        object->init(in, Base::Name("res"), Entity::Fresh);
        object->snapEvery = 0;
        object->setTransform(::Transform{});
        object->setLod(0);
        object->step = 0.1f;
        return object;
    }

    SampleGameFolder sampleFolder;
    std::unique_ptr<Application> application;
    Base::RCRef<ObjManager> manager;
};

TEST_F(SampleObjects, PropsStandOnPavementsAtTheKerbsHeight) {
    ASSERT_TRUE(manager);
    const CityPlan& plan = CityPlan::chosen();
    std::map<std::string, int32_t> kinds;
    // The traffic lights are the bubble's, placed by the road network.
    std::set<const HEntity*> lights;
    for (const auto& [name, light] : AIBubble::instance()->structure.lights->lights)
        lights.insert(dynamic_cast<const Traffic::TrafficLightLamps&>(*light).object.get());
    for (const Base::RCRef<HEntity>& handle : manager->objects) {
        // The manager holds the lights too, so they are recognised by handle address and left out
        // of the prop checks.
        if (lights.contains(handle.get())) continue;
        const auto object = Base::dynamicRefCast<SimpleObj>(handle->getEntity());
        ASSERT_TRUE(object);
        const Vector3& at = object->spawnTransform.translation;
        EXPECT_FALSE(plan.onStreet({at.x, at.z})) << at.x << ", " << at.z;
        EXPECT_FLOAT_EQ(at.y, CityPlan::kerbHeight);
        // Counted under the exact class: a PhysObj also passes the SimpleObj cast above but raises
        // only its own count.
        ++kinds[object->getClassInfo()->name().c_str()];
    }
    EXPECT_GT(kinds["SimpleObj"], 20);
    EXPECT_GT(kinds["PhysObj"], 10);
    // Relies on the order of placement: the third object must be a PhysObj.
    const auto crate = Base::dynamicRefCast<PhysObj>(manager->objects.at(2)->getEntity());
    ASSERT_TRUE(crate);
    EXPECT_FLOAT_EQ(crate->mass, 20);
}

TEST_F(SampleObjects, TheFigureRunsForwardByItsRootMotion) {
    ASSERT_TRUE(manager);
    Base::RCRef<AnimatedObject> runner = figure();
    ASSERT_TRUE(runner->animPlayer);
    runner->playAnimation("run", false, 0, true);
    for (int i = 0; i < 5; ++i) runner->execute();
    // "run" carries the root 3 m forward, along -z, over its second.
    EXPECT_NEAR(runner->transform.translation.z, -1.8f, 0.05f);
    EXPECT_NEAR(runner->transform.translation.x, 0, 1e-4f);
    for (int i = 0; i < 10; ++i) runner->execute();  // past the loop's wrap: no step back
    // Fifteen steps of 0.1 s make 1.5 s, half a cycle past the wrap; a root put back at its start
    // would leave the figure short of 3 m.
    EXPECT_LT(runner->transform.translation.z, -3.0f);
}

TEST_F(SampleObjects, AFigureAwayFromTheHighDetailLevelDoesNotMove) {
    ASSERT_TRUE(manager);
    Base::RCRef<AnimatedObject> runner = figure();
    // Replaces the level 0 that figure() set; the same animation then plays without moving the
    // transform.
    runner->setLod(1);
    runner->playAnimation("run", false, 0, true);
    for (int i = 0; i < 5; ++i) runner->updateAnimation();
    EXPECT_FLOAT_EQ(runner->transform.translation.z, 0);
}

}  // namespace

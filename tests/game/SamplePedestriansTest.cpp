/*
 * Checks the pedestrians twice: first as placement data computed from the city plan, without
 * starting the game, then as live characters after the level has started. The plan test ties each
 * placement to a pavement and a zone, and the first one to the start place. The live tests search
 * the object manager for characters, check what each was given, and take the first one found as
 * the pedestrian ahead of the start.
 */
#include "app/Application.h"
#include "builder/CityPlan.h"
#include "builder/SampleGameplay.h"
#include "builder/SampleObjects.h"
#include "builder/SamplePedestrians.h"
#include "builder/SampleScenes.h"
#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/CharsSoundManager.h"
#include "game/ObjManager.h"
#include "game/Zones.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using Builder::CityPlan;

TEST(SamplePedestrians, StandOnPavementsOfZonedDistrictsOneAheadOfTheStart) {
    const CityPlan& plan = CityPlan::chosen();
    const std::vector<std::string> zones = Builder::gameplayOf(plan).zones;
    const Formats::SceneNodeDesc group = Builder::pedestrianPlacements(plan);
    EXPECT_GE(group.children.size(), 10u);
    EXPECT_LE(group.children.size(), 14u);
    for (const Formats::SceneNodeDesc& node : group.children) {
        SCOPED_TRACE(node.name);
        const Vector3& at = node.transform.translation;
        EXPECT_TRUE(Builder::onPavement(plan, {at.x, at.z}));
        const auto& values = std::get<Formats::SceneLocatorDesc>(node.payload).parameters;
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].first, "currentZone");
        // The zone is given by name, so it must match one of the zones the gameplay data defines
        // for the same plan.
        EXPECT_NE(std::find(zones.begin(), zones.end(), values[0].second.asText()), zones.end());
    }
    // 20 m ahead of the start, which looks along +x, and to its right, towards -z, beyond the
    // kerb 3 m to that side.
    const Transform start = Builder::startPlace(plan);
    // Row 2 is the direction the start looks in. The offsets below are taken along world axes, so
    // they mean ahead and to the right only while this holds.
    ASSERT_NEAR(start.matrix.row(2).x, 1, 1e-6f);
    const Vector3 offset = group.children[0].transform.translation - start.translation;
    EXPECT_NEAR(offset.x, 20, 0.01f);
    // The kerb lies at z = -3 from the start, so the two bounds keep the pedestrian on the
    // pavement's width beyond it.
    EXPECT_LT(offset.z, -3);
    EXPECT_GT(offset.z, -3 - CityPlan::pavementWidth);
}

namespace {

// The game started headless in the sample game folder and its level started, its objects past
// their first frame.
class SamplePedestriansLive : public testing::Test {
protected:
    SamplePedestriansLive() {
        application = std::make_unique<Application>(nullptr);
        application->update(0.02f);
        startLevel(*application, 0.02f);
        application->update(0.02f);
        manager = Base::dynamicRefCast<ObjManager>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))));
    }
    ~SamplePedestriansLive() override {
        manager = nullptr;
        application->terminate();
    }

    SampleGameFolder sampleFolder;
    std::unique_ptr<Application> application;
    Base::RCRef<ObjManager> manager;
};

}  // namespace

TEST_F(SamplePedestriansLive, EveryPedestrianHasItsZoneAndVoice) {
    ASSERT_TRUE(manager);
    ASSERT_TRUE(CharsSoundManager::instance());
    int32_t pedestrians = 0;
    for (const Base::RCRef<HEntity>& handle : manager->objects) {
        const auto character = Base::dynamicRefCast<Character>(handle->getEntity());
        // The manager holds other kinds of object as well, and these are passed over.
        if (!character) continue;
        ++pedestrians;
        SCOPED_TRACE(character->zoneName);
        ASSERT_TRUE(character->zone);
        EXPECT_EQ(character->zone->name, character->zoneName);
        EXPECT_TRUE(character->soundSet);
        EXPECT_TRUE(character->soundSet->has("hitching_g"));
        // This sound's name is built from the zone, so a set made for another zone would not do.
        EXPECT_TRUE(character->soundSet->has("sit_" + character->zoneName));
        EXPECT_TRUE(character->state);
    }
    EXPECT_GE(pedestrians, 10);
}


TEST_F(SamplePedestriansLive, ThePedestrianAheadOfTheStartStandsUpright) {
    ASSERT_TRUE(manager);
    // Fifty frames of 0.02 s give the figure one second to take its pose.
    for (int32_t i = 0; i < 50; ++i) application->update(0.02f);
    const auto found = std::find_if(manager->objects.begin(), manager->objects.end(), [](auto& h) {
        return Base::dynamicRefCast<Character>(h->getEntity()) != nullptr;
    });
    ASSERT_NE(found, manager->objects.end());
    const auto ahead = Base::dynamicRefCast<Character>((*found)->getEntity());
    EXPECT_EQ(ahead->lod, 0);
    int32_t position = 0;
    // The head's height is compared with the character's own position, so the height of the ground
    // under it does not count.
    const Base::RCRef<Node::ITransform> head = ahead->node()->findNextByName(position, "head", -1);
    ASSERT_TRUE(head);
    // Every limb takes the pose the figure plays.
    EXPECT_GT(head->getTransform(Node::SpaceWorld).translation.y - ahead->position().y, 1.5f);
}

/*
 * Starts the game without a display in the sample folder and checks how the level splits the city
 * into one location per district. Moving the viewpoint makes updateLod choose among each
 * location's scenes, and the tests compare the meshes shown, the context states and the scene
 * events heard. Showing and hiding the level is checked against the same events and against the
 * collision shapes. Loads may run on across frames, so moveTo keeps updating the entity manager
 * until the slots are idle. The last test opens the resource packs directly to see where the
 * city's data lies.
 */
#include "app/Application.h"
#include "builder/CityMesh.h"
#include "builder/CityPlan.h"
#include "builder/SamplePacks.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityMng.h"
#include "core/entity/EntitySlot.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "game/Level.h"
#include "game/Location.h"
#include "physics/GeomScene.h"
#include "physics/LocationSceneEvents.h"
#include "physics/PhysWorld.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Base::RCRef;
using Builder::CityPlan;
using Node::ITransform;

// Hears the locations' scene events as "add <scene>" and "remove <scene>".
class SceneEventLog : public Base::EventListener {
public:
    // Subscribing to the base event class brings in the events derived from it, so one listener
    // hears scenes both added and removed, in their true order.
    SceneEventLog() { subscribe(EventLocScene::staticClassInfo()); }
    ~SceneEventLog() override { unsubscribe(); }
    void receive(const RCRef<Base::Event>& event) override {
        // The static cast relies on the subscription above, which is for this event class alone.
        auto& sceneEvent = static_cast<EventLocScene&>(*event);
        auto* root = dynamic_cast<ITransform*>(sceneEvent.scene.get());
        // Anything that is not an add is logged as a remove.
        const bool added = event->getClassInfo() == EventLocSceneAdd::staticClassInfo();
        heard.push_back(std::string(added ? "add " : "remove ") + (root ? root->getName() : "-"));
    }
    std::vector<std::string> heard;
};

// The game started headless in the sample game folder: its first frame runs "startup" and starts
// the level at the origin, where the four districts meet.
class LevelInSample : public testing::Test {
protected:
    LevelInSample() {
        application_ = std::make_unique<Application>(nullptr);
        application_->update(0.02f);
        startLevel(*application_, 0.02f);
        handle_ = EntityMng::instance()->find(Base::Name("glob\\Level"));
        // A failed lookup or cast leaves level_ null, which is why the tests begin by asserting
        // it.
        level_ = Base::dynamicRefCast<Level>(HEntity::entityOf(handle_));
    }
    // The fixture lets go of the level and its handle before the application ends, so that its
    // references do not keep them alive through the shutdown.
    ~LevelInSample() override {
        level_ = nullptr;
        handle_ = nullptr;
        application_->terminate();
    }

    // Gives null when the record's entity is not a Location, so callers check the result.
    static RCRef<Location> location(const LocationRecord& record) {
        return Base::dynamicRefCast<Location>(HEntity::entityOf(record.entity));
    }
    // The mesh name each location's scene draws, in plan order; "-" where none is shown.
    std::vector<std::string> shownMeshes() const {
        std::vector<std::string> meshes;
        for (const LocationRecord& record : level_->locations()) {
            RCRef<Location> shown = location(record);
            RCRef<ITransform> root = shown ? shown->sceneNode() : nullptr;
            int32_t position = 0;
            auto mesh = root ? Base::dynamicRefCast<Node::Mesh>(
                                   root->findNextByName(position, "geometry", -1))
                             : nullptr;
            // A missing location, scene or mesh and a hidden location all give "-". The list
            // therefore keeps one entry per district, and a comparison with planMeshes shows which
            // one is wrong.
            meshes.push_back(mesh && shown->isShown() ? mesh->getGeoName().c_str() : "-");
        }
        return meshes;
    }
    // The variant is the ending of the mesh name: empty for near, "_L" for the middle distances
    // and "_B" for far.
    static std::vector<std::string> planMeshes(const char* variant) {
        std::vector<std::string> names;
        for (const Builder::CityDistrict& district : CityPlan::sample().districts)
            names.push_back(Builder::cityMeshName(district, variant));
        return names;
    }
    // Moves the point without waiting and lets the frames' slot updates finish the loads.
    void moveTo(const Vector3& point) {
        level_->updateLod(point, false);
        EntityMng& manager = *EntityMng::instance();
        // The limit of 30 s turns a load that never ends into a failure instead of a hanging test
        // run.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < giveUp) {
            bool busy = false;
            // The wait looks at the slot of each location's first context, the one without a
            // suffix.
            for (const LocationRecord& record : level_->locations())
                busy = busy || record.contexts[0]->slot->busy;
            if (!busy) return;
            // The short sleep leaves time for loading; the update after it lets the manager take
            // up what has finished.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            manager.update();
        }
        // FAIL leaves moveTo only, so the calling test runs on and its own checks follow.
        FAIL() << "the detail switches never finished";
    }
    static EntityCtx::State stateOf(const char* context) {
        // The context is used without a check, so the name must be one the manager knows.
        return EntityCtx::State(EntityMng::instance()->findCtx(Base::Name(context))->state.load());
    }

    SampleGameFolder sampleFolder_;
    std::unique_ptr<Application> application_;
    RCRef<HEntity> handle_;
    RCRef<Level> level_;
};

// Over the middle of the city: on the ground every district is near; half as high as the plan is
// wide every one is in the middle distances; twice as high as it is wide all are far.
const float planWidth = CityPlan::sample().bounds.maxX - CityPlan::sample().bounds.minX;
// These follow planWidth because globals in one file are initialised from top to bottom. A plan
// 1000 m wide would give heights of 500 m and 2000 m.
const Vector3 origin{0, 0, 0}, midway{0, planWidth / 2, 0}, far{0, 2 * planWidth, 0};

}  // namespace

TEST_F(LevelInSample, EachDistrictIsALocationWithItsPlaceBoundAndContexts) {
    ASSERT_TRUE(level_);
    EXPECT_EQ(level_->scenePath(), "city");
    const CityPlan& plan = CityPlan::sample();
    ASSERT_EQ(level_->locations().size(), plan.districts.size());
    for (size_t d = 0; d < plan.districts.size(); ++d) {
        const LocationRecord& record = level_->locations()[d];
        const Builder::GroundRect& area = plan.districts[d].bounds;
        const std::string base = "city_" + plan.districts[d].name;
        SCOPED_TRACE(base);
        EXPECT_EQ(record.name, plan.districts[d].name);
        EXPECT_FLOAT_EQ(record.placement.translation.x, area.centre().x);
        EXPECT_FLOAT_EQ(record.placement.translation.z, area.centre().y);
        // The scale holds half the box's size: a district 200 m wide has 100 here. A centre as
        // high as the half height puts the bottom of the box at 0, and the radius is the length
        // from the centre to a corner, so the sphere encloses the box.
        EXPECT_FLOAT_EQ(record.scale.x, (area.maxX - area.minX) / 2);
        EXPECT_FLOAT_EQ(record.scale.z, (area.maxZ - area.minZ) / 2);
        EXPECT_FLOAT_EQ(record.centre.y, record.scale.y);
        EXPECT_FLOAT_EQ(record.radius, record.scale.length());
        ASSERT_EQ(record.contexts.size(), 3u);
        // The position in the list tells the contexts apart: the plain one first, then "_L", then
        // "_H".
        EXPECT_EQ(record.contexts[0]->name.c_str(), base);
        EXPECT_EQ(record.contexts[1]->name.c_str(), base + "_L");
        EXPECT_EQ(record.contexts[2]->name.c_str(), base + "_H");
        EXPECT_EQ(EntityMng::instance()->find(Base::Name("Location:city\\" + record.name)),
                  record.entity);
        EXPECT_TRUE(location(record));
    }
}

TEST_F(LevelInSample, TheDistanceSwapsEachLocationsSceneAndUnloadsWhatIsNotWanted) {
    ASSERT_TRUE(level_);
    EXPECT_EQ(shownMeshes(), planMeshes(""));
    // The log is made after the level has come up, so the scenes added at the start are not
    // counted.
    SceneEventLog log;
    moveTo(midway);
    EXPECT_EQ(shownMeshes(), planMeshes("_L"));
    EXPECT_EQ(stateOf("city_zavodskoy_H"), EntityCtx::Idle);
    moveTo(far);
    EXPECT_EQ(shownMeshes(), planMeshes("_B"));
    EXPECT_EQ(stateOf("city_zavodskoy_H"), EntityCtx::Idle);
    EXPECT_EQ(stateOf("city_zavodskoy_L"), EntityCtx::Idle);
    // The plain context stays enabled even far away, when both detail contexts have been unloaded.
    EXPECT_EQ(stateOf("city_zavodskoy"), EntityCtx::MembersEnabled);
    // With true the call waits for the switch, so the meshes can be compared at once without
    // moveTo.
    level_->updateLod(origin, true);
    EXPECT_EQ(shownMeshes(), planMeshes(""));
    // Near the ground "_L" is kept loaded though its mesh is not the one shown, unlike at the far
    // distance, where it was Idle.
    EXPECT_EQ(stateOf("city_zavodskoy_L"), EntityCtx::Loaded);
    // Every swap takes the old scene out before the new one comes in.
    const size_t count = CityPlan::sample().districts.size();
    // Three moves, to midway, far and back to the origin, each give a remove and an add per
    // district: 3 * 2 * 4 = 24 for four districts.
    ASSERT_EQ(log.heard.size(), 3 * 2 * count);
    // The events are read in pairs, so each remove must be followed directly by an add; all the
    // removes first and then all the adds would fail.
    for (size_t i = 0; i < log.heard.size(); i += 2) {
        EXPECT_EQ(log.heard[i].substr(0, 7), "remove ") << i;
        EXPECT_EQ(log.heard[i + 1].substr(0, 4), "add ") << i;
    }
}

TEST_F(LevelInSample, ShowAndHideAnnounceEachSceneOnce) {
    ASSERT_TRUE(level_);
    const size_t count = level_->locations().size();
    SceneEventLog log;
    level_->callMethod(Base::Name("show"), nullptr, nullptr);
    EXPECT_TRUE(log.heard.empty()) << "already shown";
    level_->callMethod(Base::Name("hide"), nullptr, nullptr);
    EXPECT_EQ(log.heard.size(), count);
    level_->callMethod(Base::Name("hide"), nullptr, nullptr);
    EXPECT_EQ(log.heard.size(), count) << "hidden already";

    // Enabled again while the level is hidden, a location stays hidden.
    const LocationRecord& first = level_->locations()[0];
    // The entity is switched off and on again behind the level's back. It must come back hidden
    // and without an event, or one district would appear in a hidden level.
    first.entity->setWanted(false);
    first.entity->setActive(0);
    first.entity->setWanted(true);
    first.entity->setActive(3);
    ASSERT_TRUE(location(first));
    EXPECT_FALSE(location(first)->isShown());
    EXPECT_EQ(log.heard.size(), count);

    level_->callMethod(Base::Name("show"), nullptr, nullptr);
    // The earlier hide gave one event per location and this show gives one more, with none from
    // the location that was switched off and on.
    EXPECT_EQ(log.heard.size(), 2 * count);
    EXPECT_EQ(shownMeshes(), planMeshes(""));
}

TEST_F(LevelInSample, FindLocatorAnswersTheLevelScenesNodesByName) {
    ASSERT_TRUE(level_);
    Base::VariantList arguments(1);
    arguments[0].setString("camera");
    Base::Variant result;
    level_->callMethod(Base::Name("findLocator"), &arguments, &result);
    auto camera = Base::dynamicRefCast<Node::Camera>(result.toObject());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->getName(), "camera");

    arguments[0].setString("nowhere");
    // result still holds the camera from the first call, so an unknown name has to empty it and
    // not merely leave it alone.
    level_->callMethod(Base::Name("findLocator"), &arguments, &result);
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(LevelInSample, TheShownDistrictsGiveCollisionTheirGround) {
    ASSERT_TRUE(level_);
    RCRef<PhysWorld> world = PhysWorld::instance();
    ASSERT_TRUE(world);
    size_t meshes = 0;
    for (const auto& shape : world->scene()->shapes())
        if (shape->getType() == GeomTypeBSP) ++meshes;
    // Each district brings exactly one BSP shape, that of the scene now shown.
    EXPECT_EQ(meshes, level_->locations().size());

    RCRef<ITransform> start = level_->findLocator("start");
    ASSERT_TRUE(start);
    const Vector3 at = start->getPosition(Node::SpaceWorld);
    // 1 is the far end of the ray and stands for no hit. It would come out below as 1 * 20 - 10 =
    // 10 m and fail the check.
    float nearest = 1;
    for (const auto& shape : world->scene()->shapes()) {
        // Set afresh for each shape, so that a hit on one does not carry over to the next; the
        // smallest fraction is the highest surface.
        float lambda = 1;
        if (world->scene()->rayTestMesh(shape.get(), at + Vector3{0, 10, 0},
                                        at - Vector3{0, 10, 0}, lambda))
            nearest = std::min(nearest, lambda);
    }
    // The start stands 1 m above the street: a car placed there drops onto its wheels.
    EXPECT_NEAR(nearest * 20 - 10, 1.0f, 0.2f) << "the street under the start place";

    // Hiding the level must take the ground out of collision too, not just out of the picture.
    level_->callMethod(Base::Name("hide"), nullptr, nullptr);
    for (const auto& shape : world->scene()->shapes()) EXPECT_NE(shape->getType(), GeomTypeBSP);
}

// Each district context's pack holds its techniques, then its textures, then its mesh; "ctxLevel1"
// holds no city meshes or textures.
TEST_F(LevelInSample, TheCityLivesInTheDistrictPacksOnly) {
    // Lists the resource types in the order the pack holds them, which the checks below rely on. A
    // pack that does not load gives an empty list.
    auto kinds = [](const char* pack) {
        std::vector<int32_t> found;
        Base::RCRef<ResPack> loaded =
            ResourceMgr::instance().loadPack(pack, Builder::samplePacksCompressed);
        if (loaded)
            for (const auto& resource : loaded->resources()) found.push_back(resource->typeId());
        return found;
    };
    const std::vector<int32_t> level1 = kinds("sm2\\ctxLevel1");
    EXPECT_EQ(std::count(level1.begin(), level1.end(), int32_t(resGeometry)), 0);
    EXPECT_EQ(std::count(level1.begin(), level1.end(), int32_t(resImage)), 0);
    for (const char* pack :
         {"sm2\\city_zavodskoy", "sm2\\city_zavodskoy_L", "ffp\\city_vokzalny_H"}) {
        SCOPED_TRACE(pack);
        const std::vector<int32_t> found = kinds(pack);
        // An empty list must stop the test here, because back() below may not be called on one.
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(std::count(found.begin(), found.end(), int32_t(resGeometry)), 1);
        // Together with the count of one, this puts the pack's single mesh behind everything else.
        EXPECT_EQ(found.back(), resGeometry);
        const auto firstImage = std::find(found.begin(), found.end(), int32_t(resImage));
        // Without an image the search gives end(), and the check below would then run over the
        // whole list, mesh included.
        ASSERT_NE(firstImage, found.end());
        EXPECT_TRUE(std::all_of(found.begin(), firstImage,
                                [](int32_t kind) { return kind == resTechnique; }));
    }
}

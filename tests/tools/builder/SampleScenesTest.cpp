/*
 * Starts the game headless for each fixture test and compares what the running level holds with
 * the plan of the city. The fixture reaches the level through the entity manager, and its helpers
 * walk the scene nodes by name or tag, both at the start and after the level has been hidden and
 * shown. Location scenes and plan districts are matched by index, so the two must keep the same
 * order. The last test needs no running game: it counts the suns in the scene descriptions the
 * builder returns.
 */
#include "app/Application.h"
#include "builder/CityPlan.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityMng.h"
#include "game/Level.h"
#include "game/Location.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Locator.h"
#include "scene/Mesh.h"

#include "builder/CityMesh.h"
#include "builder/SampleBox.h"
#include "builder/SampleCarData.h"
#include "builder/SampleCars.h"
#include "builder/SampleScenes.h"
#include "core/base/Extents.h"
#include "render/IGEO.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

using Base::RCRef;
using Builder::CityPlan;
using Node::ITransform;
using LevelRecord = LocationRecord;

// The game started headless in the sample game folder; its first frame runs "startup", which
// makes the level, and starts the level at the origin, the middle of the city.
class SampleScenes : public testing::Test {
protected:
    SampleScenes() {
        application_ = std::make_unique<Application>(nullptr);
        application_->update(0.02f);
        startLevel(*application_, 0.02f);
    }
    ~SampleScenes() override {
        // Runs while the application still exists; the member itself is destroyed only after this
        // body.
        application_->terminate();
    }

    // Looks the level up afresh on each call, so a test that hides and shows it keeps no old
    // reference. The cast gives null if the entity is of another type.
    static RCRef<Level> level() {
        RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name("glob\\Level"));
        return Base::dynamicRefCast<Level>(HEntity::entityOf(handle));
    }
    // The scene each location shows, in plan order.
    static std::vector<RCRef<ITransform>> districtScenes() {
        std::vector<RCRef<ITransform>> scenes;
        for (const LevelRecord& record : level()->locations()) {
            auto location = Base::dynamicRefCast<Location>(HEntity::entityOf(record.entity));
            // A location that cannot be found still takes its place as null, so that index d goes
            // on meaning district d.
            scenes.push_back(location ? location->sceneNode() : nullptr);
        }
        return scenes;
    }
    static RCRef<ITransform> named(ITransform& root, const char* name) {
        // The search moves this cursor along; starting from 0 each time gives the first match. An
        // empty result means there is no such node, which expectLighting relies on for scenes
        // without a sun.
        int32_t position = 0;
        return root.findNextByName(position, name, -1);
    }

    // The city as "level1" shows it: each "level_loc" node with the centre and half-sizes of its
    // bound, and the other nodes the game looks for.
    static void expectCity(ITransform& city) {
        const CityPlan& plan = CityPlan::sample();
        EXPECT_EQ(city.getName(), "city");
        int32_t position = 0;
        size_t district = 0;
        // The cursor lives across the loop, so each call goes on after the last match, while the
        // one for "bound" starts again in every location.
        while (RCRef<ITransform> location = city.findNextByTag(position, "level_loc", -1)) {
            // Stops before the plan is indexed past its end if the city has too many nodes; too
            // few show in the count after the loop. A failed ASSERT leaves only this helper, and
            // the calling test goes on.
            ASSERT_LT(district, plan.districts.size());
            const Builder::GroundRect& area = plan.districts[district].bounds;
            SCOPED_TRACE(plan.districts[district].name);
            EXPECT_EQ(location->getName(), plan.districts[district].name);
            int32_t first = 0;
            RCRef<ITransform> bound = location->findNextByName(first, "bound", 2);
            ASSERT_TRUE(bound);
            // The bound's box, in the world, is the district's ground from the ground up.
            const ::Transform& box = bound->getTransform(Node::SpaceWorld);
            // The plan is flat, so the y of its points is the world's z. A district from x -50 to
            // 150 has its centre at 50 and a half-size of 100.
            EXPECT_FLOAT_EQ(box.translation.x, area.centre().x);
            EXPECT_FLOAT_EQ(box.translation.z, area.centre().y);
            // The matrix diagonal holds the half-sizes, so a centre exactly as high as the
            // half-height puts the floor at 0: 6 and 6 span 0 to 12.
            EXPECT_FLOAT_EQ(box.translation.y, box.matrix.m[1][1]);
            EXPECT_FLOAT_EQ(box.matrix.m[0][0], (area.maxX - area.minX) / 2);
            EXPECT_FLOAT_EQ(box.matrix.m[2][2], (area.maxZ - area.minZ) / 2);
            EXPECT_GE(2 * box.matrix.m[1][1], 8);
            ++district;
        }
        EXPECT_EQ(district, plan.districts.size());

        auto start = Base::dynamicRefCast<Node::Locator>(named(city, "start"));
        ASSERT_TRUE(start);
        const Vector3& at = start->getPosition(Node::SpaceWorld);
        // Height is left out when the position is looked up in the plan, and is checked by itself
        // below.
        EXPECT_TRUE(plan.onStreet({at.x, at.z}));
        EXPECT_EQ(at.y, 1);

        auto camera = Base::dynamicRefCast<Node::Camera>(named(city, "camera"));
        ASSERT_TRUE(camera);
        // From this height the ground comes into view only if the far distance is well beyond it.
        EXPECT_GT(camera->getPosition(Node::SpaceWorld).y, 100);
        EXPECT_GT(camera->getFar(), 300);
        auto ambient = Base::dynamicRefCast<Node::Light>(named(city, "ambient"));
        ASSERT_TRUE(ambient);
        EXPECT_EQ(ambient->getLightType(), Node::ILight::Ambient);
    }

    // Every scene holds the lighting values; only the city a sun: a district's would light a car
    // once for every district shown, a box's or a car's would turn the city's light as it moves.
    static void expectLighting(ITransform& root, bool withSun) {
        auto info = Base::dynamicRefCast<Node::Locator>(named(root, "lighting_info"));
        ASSERT_TRUE(info);
        for (const char* key : {"gamma", "contrast", "saturation"})
            EXPECT_GT(info->getParameter(Base::Name(key)).asFloat(), 0) << key;
        auto sun = Base::dynamicRefCast<Node::Light>(named(root, "env_light"));
        // Returns before the checks below, which need a sun to look at.
        if (!withSun) {
            EXPECT_FALSE(sun);
            return;
        }
        ASSERT_TRUE(sun);
        EXPECT_EQ(sun->getLightType(), Node::ILight::Directional);
        EXPECT_LT(sun->getDirection(Node::SpaceWorld).y, 0) << "the sun shines down";
    }

    // Declared before the application, so the folder is set up before the constructor's body
    // starts the game and is released after the application is gone.
    SampleGameFolder sampleFolder_;
    std::unique_ptr<Application> application_;
};

}  // namespace

TEST_F(SampleScenes, TheLevelHoldsTheCityAndShowsEachDistrictsScene) {
    ASSERT_TRUE(level());
    RCRef<ITransform> city = level()->sceneNode();
    ASSERT_TRUE(city);
    expectCity(*city);
    expectLighting(*city, true);
    const CityPlan& plan = CityPlan::sample();
    const std::vector<RCRef<ITransform>> scenes = districtScenes();
    // Asserted first, because the loop uses one index for both lists.
    ASSERT_EQ(scenes.size(), plan.districts.size());
    for (size_t d = 0; d < scenes.size(); ++d) {
        SCOPED_TRACE(plan.districts[d].name);
        ASSERT_TRUE(scenes[d]);
        EXPECT_EQ(scenes[d]->getName(), plan.districts[d].name);
        expectLighting(*scenes[d], false);
    }
}

TEST_F(SampleScenes, EachDistrictSceneDrawsItsMeshOverItsGround) {
    const CityPlan& plan = CityPlan::sample();
    const std::vector<RCRef<ITransform>> scenes = districtScenes();
    ASSERT_EQ(scenes.size(), plan.districts.size());
    for (size_t d = 0; d < plan.districts.size(); ++d) {
        const Builder::CityDistrict& district = plan.districts[d];
        SCOPED_TRACE(district.name);
        RCRef<ITransform> root = scenes[d];
        ASSERT_TRUE(root);
        auto mesh = Base::dynamicRefCast<Node::Mesh>(named(*root, "geometry"));
        ASSERT_TRUE(mesh);
        // At the origin every district is near: the full mesh.
        EXPECT_EQ(mesh->getGeoName().c_str(), Builder::cityMeshName(district));
        // Only the three lowest bits are compared, so other flags may differ without failing the
        // test.
        EXPECT_EQ(mesh->getFlags() & 7, 7u);
        // Checked one link at a time, since each pointer is followed to reach the next.
        ASSERT_TRUE(mesh->getGeometry());
        ASSERT_TRUE(mesh->getGeometry()->geometry);
        EXPECT_FALSE(mesh->isTransparent());
        EXPECT_EQ(mesh->getReflectionKind(), 0);
        Extents bounds;
        mesh->getBounds(bounds, Node::SpaceWorld, true);
        const Vector3& centre = bounds.transform.translation;
        // Only the centre has to lie inside, so a mesh may reach a little over the district's
        // edge.
        EXPECT_GT(centre.x, district.bounds.minX);
        EXPECT_LT(centre.x, district.bounds.maxX);
        EXPECT_GT(centre.z, district.bounds.minZ);
        EXPECT_LT(centre.z, district.bounds.maxZ);
        // A half-height over 4 is more than 8 in all, which bare ground would not reach.
        EXPECT_GT(bounds.halfExtents.y, 4);
    }
}

TEST_F(SampleScenes, TheCityComesBackWholeWhenTheLevelIsHiddenAndShown) {
    level()->callMethod(Base::Name("hide"), nullptr, nullptr);
    level()->callMethod(Base::Name("show"), nullptr, nullptr);
    // Fetched only after the level is shown again, so the checks see the nodes now in use and not
    // those from before it was hidden.
    RCRef<ITransform> city = level()->sceneNode();
    ASSERT_TRUE(city);
    expectCity(*city);
    for (const RCRef<ITransform>& scene : districtScenes()) {
        ASSERT_TRUE(scene);
        expectLighting(*scene, false);
    }
}

TEST_F(SampleScenes, TheSignBoxStandsOnThePavementAheadOfTheCarItsLitSignFacingIt) {
    // This entity is itself a scene node and is cast directly, unlike a location, whose scene
    // comes from sceneNode().
    auto box = Base::dynamicRefCast<ITransform>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\signBox"))));
    ASSERT_TRUE(box);
    expectLighting(*box, false);
    auto mesh = Base::dynamicRefCast<Node::Mesh>(named(*box, "mesh"));
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(mesh->getGeometry());
    ASSERT_TRUE(mesh->getGeometry()->geometry);
    const IGEO& geometry = *mesh->getGeometry()->geometry;

    // On the pavement, 5 to 30 m ahead of the start and beside the car's path, from the kerb up.
    RCRef<ITransform> start = named(*level()->sceneNode(), "start");
    ASSERT_TRUE(start);
    const ::Transform& from = start->getTransform(Node::SpaceWorld);
    Extents bounds;
    mesh->getBounds(bounds, Node::SpaceWorld, false);
    const Vector3& centre = bounds.transform.translation;
    const Vector3& half = bounds.halfExtents;
    const Vector3 offset = centre - from.translation;
    // The rows of the start's matrix are its axes in the world, row 2 ahead and row 0 sideways,
    // and the dot product measures the distance along one of them. For a start that is not turned,
    // an offset of (3, 0, 12) is 12 ahead and 3 aside.
    EXPECT_GT(offset.dot(from.matrix.row(2)), 5);
    EXPECT_LT(offset.dot(from.matrix.row(2)), 30);
    // The absolute value lets the box stand on either side of the path.
    EXPECT_GT(std::fabs(offset.dot(from.matrix.row(0))), 1.5f);
    // The centre less the half-height is the bottom of the box, which must rest at kerb height:
    // lower would sink it into the pavement, higher would leave it floating.
    EXPECT_NEAR(centre.y - half.y, CityPlan::kerbHeight, 1e-4f);
    EXPECT_GT(2 * half.y, 1.5f);
    const CityPlan& plan = CityPlan::sample();
    // The signs run through the four corners of the box's footprint; testing the centre alone
    // would let an edge stand out into the street.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            EXPECT_FALSE(plan.onStreet({centre.x + sx * half.x, centre.z + sz * half.z}));

    // One material gives its own light; the box's back, where it sits, faces the start.
    int32_t signs = 0;
    for (int32_t i = 0; i < int32_t(geometry.header().materialCount); ++i) {
        const GeoMaterial& material = geometry.material(i);
        // The negative index is ruled out first, so that no name is looked up for it.
        if (material.technique < 0 || geometry.name(material.technique) != "signMtl") continue;
        ++signs;
        EXPECT_GT(material.emission, 1000);
    }
    EXPECT_EQ(signs, 1);
    // Both forward axes point the same way, which turns the box's back to the start. For unit axes
    // 0.99 allows a turn of about 8 degrees.
    EXPECT_GT(mesh->getTransform(Node::SpaceWorld).matrix.row(2).dot(from.matrix.row(2)), 0.99f);
}

// The level's sun is the one sun: the scenes shown in the city bring none of their own.
TEST(SampleSceneSuns, OnlyTheCityCarriesASun) {
    const auto suns = [](const Formats::SceneNodeDesc& root) {
        int32_t count = 0;
        // A lambda cannot call itself by name, so it receives itself as an argument. The return
        // type has to be written out, because it cannot be deduced while the body already calls
        // the same function.
        const auto visit = [&count](const Formats::SceneNodeDesc& node, const auto& self) -> void {
            // Type and name must both match, so the city's "ambient" light is not counted. The
            // comparison adds 1 or 0.
            count += node.type == "Light" && node.name == "env_light";
            for (const Formats::SceneNodeDesc& child : node.children) self(child, self);
        };
        visit(root, visit);
        return count;
    };
    const CityPlan& plan = CityPlan::chosen();
    EXPECT_EQ(suns(Builder::cityScene(plan)), 1);
    EXPECT_EQ(suns(Builder::signBoxScene()), 0);
    // The mesh and colour names passed here are arbitrary, as the count looks only for lights.
    for (int32_t d = 0; d < int32_t(plan.districts.size()); ++d)
        EXPECT_EQ(suns(Builder::districtScene(plan, d, "mesh", "colours")), 0) << d;
    for (const Builder::SampleCar& car : Builder::sampleCars())
        EXPECT_EQ(suns(Builder::carScene(car)), 0) << car.name;
}

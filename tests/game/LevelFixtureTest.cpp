/*
 * Builds a small level on disk and drives the real entity manager through it, to check how a Level
 * makes its locations and switches their detail. The helpers describe the entity types, the scene
 * tree and the stage records; the fixture writes them out, loads them and creates "glob\Level".
 * The tests then move the viewpoint with updateLod() and read the outcome from the slots and from
 * the scene events the locations send. The type, slot, context and scene names must agree between
 * the helpers, since everything is looked up by name.
 */
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityMng.h"
#include "core/entity/EntitySlot.h"
#include "core/entity/EntityType.h"
#include "core/res/PackFolder.h"
#include "core/res/ResourceMgr.h"
#include "formats/PackWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"
#include "game/Level.h"
#include "game/Location.h"
#include "physics/LocationSceneEvents.h"
#include "scene/Camera.h"
#include "support/EncodedBytes.h"
#include "support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Base::intValue;
using Base::nameValue;
using Base::RCRef;
using Formats::SceneNodeDesc;

constexpr int32_t noDependency = int32_t(EntityDependency::endBit);

// The pairs form a chain from -1 through 0 and 1 to 2, and addScene numbers its three values to
// match. In the "Location" type below, 1, 2 and 3 all hang from 0 instead, one for each detail
// variant.
Formats::EntityTypeDesc sceneType(const std::string& name) {
    return {"Transform", name, {"light", "scene"}, {noDependency, noDependency},
            {{-1, 0}, {0, 1}, {1, 2}}, {}};
}

// A level "town" of two locations: "north", with a bound and all three detail contexts, and
// "south", without a bound, whose only context, the base, names no scene.
Formats::EntityDataDesc townData() {
    Formats::EntityDataDesc data;
    data.types = {{"Level", "Level", {"res", "cfg"}, {noDependency, noDependency},
                   {{-1, 0}, {0, 1}, {1, 2}}, {}},
                  {"Location", "Location", {"scene"}, {noDependency},
                   {{-1, 0}, {0, 1}, {0, 2}, {0, 3}}, {}},
                  sceneType("fix\\town")};
    // These must be the names the fixture builds for the north's contexts, "fix\north_B",
    // "fix\north_L" and "fix\north_H".
    for (const char* variant : {"_B", "_L", "_H"})
        data.types.push_back(sceneType(std::string("fix\\north") + variant));
    data.slots = {"glob", "north", "south"};
    // Each pair is a context and its slot. The three north contexts share one slot, which is what
    // lets them replace one another; the south has only its base.
    data.contexts = {{"glob", "glob"},
                     {"town_north", "north"},
                     {"town_north_L", "north"},
                     {"town_north_H", "north"},
                     {"town_south", "south"}};
    return data;
}

Transform translated(const Vector3& at) {
    Transform t;
    t.translation = at;
    t.flags = Transform::Translated;
    return t;
}

SceneNodeDesc node(const char* type, const std::string& name) {
    SceneNodeDesc desc;
    desc.type = type;
    desc.name = name;
    desc.flags = 1;
    return desc;
}

// The "level_loc" tag is what makes a node a location, so the camera gets no record. The order of
// the children gives the order of Level::locations(), north first.
SceneNodeDesc townScene() {
    SceneNodeDesc town = node("Transform", "town");
    SceneNodeDesc north = node("Transform", "north");
    north.tag = "level_loc";
    north.transform = translated({100, 0, 0});
    SceneNodeDesc bound = node("Transform", "bound");
    bound.transform = translated({0, 5, 0});
    // The matrix is cleared so that the three diagonal elements are all it holds: a pure scale of
    // 10, 5 and 20, which the location reads as the size of its bound.
    bound.transform.matrix = Matrix3::zero;
    bound.transform.matrix.m[0][0] = 10;
    bound.transform.matrix.m[1][1] = 5;
    bound.transform.matrix.m[2][2] = 20;
    bound.transform.flags |= Transform::Scaled | Transform::ScaledUnevenly;
    north.children = {bound};
    SceneNodeDesc south = node("Transform", "south");
    south.tag = "level_loc";
    south.transform = translated({-100, 0, 0});
    SceneNodeDesc camera = node("Camera", "camera");
    camera.payload = Formats::SceneCameraDesc{1.0f, 0, 1.0f, 500.0f};
    town.children = {north, south, camera};
    return town;
}

// Adds the record of a "Transform" type: an empty value at 0, an empty light name at 1 and the
// scene tree at 2. addValue returns the index by which the record refers to each value.
void addScene(Formats::StageFilesDesc& stage, const std::string& type, const SceneNodeDesc& root) {
    const int32_t nothing = stage.addValue([](aostream&) {});
    const int32_t light = stage.addValue([](aostream& out) { writeString(out, ""); });
    const int32_t scene =
        stage.addValue([&](aostream& out) { Formats::writeSceneRecord(out, root); });
    stage.records.push_back({type, {}, {{0, nothing}, {1, light}, {2, scene}}});
}

// The "Location" record of a detail context: its own selection, so that a switch reads it.
void addLocation(Formats::StageFilesDesc& stage, int32_t variant, const std::string& scene) {
    // Position 0 is taken by the empty value, so the variant's scene name goes one further: the
    // high detail, variant 2, stands at position 3.
    const int32_t nothing = stage.addValue([](aostream&) {});
    const int32_t name = stage.addValue([&](aostream& out) { writeString(out, scene); });
    stage.records.push_back({"Location", {variant}, {{0, nothing}, {variant + 1, name}}});
}

// Hears the locations' scene events as "add <scene>" and "remove <scene>".
class SceneEventLog : public Base::EventListener {
public:
    // Subscribing to the common base class brings in both the add and the remove event, and makes
    // the static_cast in receive() valid. Whatever is not an add is noted as a remove.
    SceneEventLog() { subscribe(EventLocScene::staticClassInfo()); }
    ~SceneEventLog() override { unsubscribe(); }
    void receive(const RCRef<Base::Event>& event) override {
        auto& sceneEvent = static_cast<EventLocScene&>(*event);
        auto* root = dynamic_cast<Node::ITransform*>(sceneEvent.scene.get());
        const bool added = event->getClassInfo() == EventLocSceneAdd::staticClassInfo();
        heard.push_back(std::string(added ? "add " : "remove ") + (root ? root->getName() : "-"));
    }
    std::vector<std::string> heard;
};

// The town's entity data, stage files and (empty) packs on disk, a manager loaded with them, and
// "glob\Level" made and its context finished, as the level start does.
class LevelFixture : public testing::Test {
protected:
    // The entity data is loaded first, because the loop asks the manager for each context's pack
    // name. The stage files and packs of all contexts are written before "glob" is requested, so
    // they are there when a context is loaded.
    LevelFixture() {
        const Formats::EntityDataDesc data = townData();
        // The manager was made with a plain new; this reference takes ownership of it, and the
        // member is only an alias from here on.
        EntityMng::setInstance(Base::RCRef<EntityMng>(&manager));
        std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { Formats::writeEntityData(out, data); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        manager.load(in, "entity.bin");
        manager.setResourceMgr(&resources);
        for (const Formats::ContextDesc& context : data.contexts) {
            Formats::StageFilesDesc stage;
            if (context.name == "glob") {
                const int32_t nothing = stage.addValue([](aostream&) {});
                const int32_t res =
                    stage.addValue([](aostream& out) { writeString(out, "fix\\town"); });
                stage.records.push_back({"Level", {}, {{0, nothing}, {1, res}, {2, nothing}}});
                addScene(stage, "fix\\town", townScene());
            } else if (context.name == "town_south") {
                // An empty scene name makes the south a location that can be active and still has
                // nothing to show.
                addLocation(stage, 0, "");
            } else {
                // The context's suffix picks the variant, and the variant picks the letter:
                // "town_north_H" gives 2, then 'H', then the scene "fix\north_H". A name without a
                // suffix is the base, 0.
                const int32_t variant = context.name.ends_with("_H")   ? 2
                                        : context.name.ends_with("_L") ? 1
                                                                       : 0;
                const std::string scene = std::string("fix\\north_") + "BLH"[variant];
                addLocation(stage, variant, scene);
                // Dropping the four characters of "fix\" names the root node "north_H", which is
                // the name SceneEventLog writes down.
                addScene(stage, scene, node("Transform", scene.substr(4)));
            }
            Formats::saveStageFiles(folder / "bin", context.name, stage);
            // The pack name is written with backslashes, which are turned into slashes to serve as
            // a path on disk.
            std::string path = manager.findCtx(Base::Name(context.name))->packName;
            std::replace(path.begin(), path.end(), '\\', '/');
            packs.writePack(path, Formats::PackWriter());
        }
        Base::VariantList create = {nameValue("Level"), nameValue("glob\\Level"), intValue(1),
                                    nameValue("glob"), nameValue("glob")};
        manager.callMethod(Base::Name("create"), &create, nullptr);
        EntityCtx& glob = *manager.findCtx(Base::Name("glob"));
        glob.request();
        glob.finish();
        level = Base::dynamicRefCast<Level>(
            HEntity::entityOf(manager.find(Base::Name("glob\\Level"))));
    }
    // The level is let go while its manager still exists, and the manager while the resource
    // manager it was given still exists. Visibility belongs to the Location class and not to one
    // level, so it is switched off here, or the next test's locations would start out shown.
    ~LevelFixture() override {
        level = nullptr;
        Location::setVisible(false);
        EntityMng::setInstance(nullptr);
    }

    // The slot must exist, as the pointer is dereferenced unchecked.
    EntitySlot& slot(const char* name) { return *manager.findSlot(Base::Name(name)); }
    static std::string nameOf(const EntityCtx* context) {
        return context ? context->name.c_str() : "-";
    }

    // The settings are made before the packs' folder becomes the working directory, so that
    // they keep the process's own file.
    ResourceFolder folder{townData()};
    PackFolder packs;
    ResourceMgr resources{1000.0f};
    EntityMng& manager = *new EntityMng;
    RCRef<Level> level;
};

}  // namespace

TEST_F(LevelFixture, EachLevelLocNodeMakesARecordWithItsPlaceBoundAndContexts) {
    ASSERT_TRUE(level);
    EXPECT_EQ(level->scenePath(), "town");
    ASSERT_EQ(level->locations().size(), 2u);
    const LocationRecord& north = level->locations()[0];
    EXPECT_EQ(north.name, "north");
    EXPECT_EQ(north.placement.translation.x, 100);
    // The height comes from the bound's own offset of 5, as the north itself lies at height 0.
    EXPECT_EQ(north.centre.y, 5);
    EXPECT_EQ(north.scale.x, 10);
    EXPECT_EQ(north.scale.y, 5);
    EXPECT_EQ(north.scale.z, 20);
    // The radius is the length of the scale vector, so the sphere encloses the whole box: the
    // square root of 525, about 22.9.
    EXPECT_FLOAT_EQ(north.radius, std::sqrt(10.0f * 10 + 5 * 5 + 20 * 20));
    std::vector<std::string> contexts;
    for (const EntityCtx* context : north.contexts) contexts.push_back(nameOf(context));
    EXPECT_EQ(contexts, (std::vector<std::string>{"town_north", "town_north_L", "town_north_H"}));
    // The entity's name is put together from "Location:", the level's scene path and the
    // location's name.
    EXPECT_EQ(manager.find(Base::Name("Location:town\\north")), north.entity);

    // Without a bound the location is a point; its missing contexts stay null.
    const LocationRecord& south = level->locations()[1];
    EXPECT_EQ(south.name, "south");
    EXPECT_EQ(south.placement.translation.x, -100);
    EXPECT_EQ(south.radius, 0);
    contexts.clear();
    for (const EntityCtx* context : south.contexts) contexts.push_back(nameOf(context));
    EXPECT_EQ(contexts, (std::vector<std::string>{"town_south", "-", "-"}));
    EXPECT_EQ(manager.find(Base::Name("Location:town\\south")), south.entity);
    ASSERT_TRUE(south.entity);
    EXPECT_FALSE(south.entity->isLive()) << "made unwanted: \"show\" activates";

    // The start wants high and low detail everywhere: the south has neither, and stays unswitched.
    EXPECT_EQ(nameOf(slot("north").targetActive), "town_north_H");
    EXPECT_EQ(nameOf(slot("north").targetStandby), "town_north_L");
    EXPECT_EQ(nameOf(slot("south").targetActive), "-");
    EXPECT_EQ(nameOf(slot("south").targetStandby), "-");
}

TEST_F(LevelFixture, ShownLocationsFollowThePointAndAnEmptySceneNeverShows) {
    ASSERT_TRUE(level);
    SceneEventLog log;
    // The point is at the north itself, which therefore wants high detail. Nothing is heard yet,
    // since the locations are not visible; the one "add" follows from show().
    level->updateLod({100, 0, 0}, true);
    level->show();
    EXPECT_EQ(log.heard, (std::vector<std::string>{"add north_H"}));
    EXPECT_EQ(nameOf(slot("south").active), "-");

    // From 300 m on the south's base holds its location, which names no scene.
    level->updateLod({-100, 0, 1000}, true);
    // The point is 1000 m from the south and about 1020 m from the north. That is beyond 800, the
    // widest low limit, so both want their base at every detail setting.
    EXPECT_EQ(log.heard,
              (std::vector<std::string>{"add north_H", "remove north_H", "add north_B"}));
    EXPECT_EQ(nameOf(slot("south").active), "town_south");
    auto south = Base::dynamicRefCast<Location>(HEntity::entityOf(level->locations()[1].entity));
    ASSERT_TRUE(south);
    EXPECT_FALSE(south->sceneHandle());
    EXPECT_FALSE(south->isShown());
    // The context that was replaced and is no longer wanted goes back to idle.
    EXPECT_EQ(manager.findCtx(Base::Name("town_north_H"))->state, EntityCtx::Idle);

    // 200 m from the north lies in the low band at each of the three detail settings, so the
    // result does not depend on the setting.
    level->updateLod({100, 0, 200}, true);
    EXPECT_EQ(log.heard.back(), "add north_L");
    level->hide();
    EXPECT_EQ(log.heard.back(), "remove north_L");
}

// Calls the method by name with variants for argument and result, instead of through the C++
// interface.
TEST_F(LevelFixture, FindLocatorGivesTheNodeOfThatNameOrNothing) {
    ASSERT_TRUE(level);
    Base::VariantList arguments(1);
    arguments[0].setString("camera");
    Base::Variant result;
    level->callMethod(Base::Name("findLocator"), &arguments, &result);
    EXPECT_TRUE(Base::dynamicRefCast<Node::Camera>(result.toObject()));
    // "bound" is a child of "north", so the search has to go deeper than the root's own children.
    arguments[0].setString("bound");
    level->callMethod(Base::Name("findLocator"), &arguments, &result);
    EXPECT_TRUE(result.toObject());
    arguments[0].setString("harbour");
    level->callMethod(Base::Name("findLocator"), &arguments, &result);
    // The result still held the node of the call before, so a name that is not found has to clear
    // it.
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(LevelFixture, AContextThatFailsToLoadLeavesItsLocationAsItWasAndTheOthersSwitch) {
    ASSERT_TRUE(level);
    // Close to the north only high and low detail are wanted, so its base has not been loaded when
    // the files are removed below.
    level->updateLod({100, 0, 0}, true);
    // The north's base context has lost its stage files.
    for (const char* suffix : {"_entity.bin", "_states.bin"})
        std::filesystem::remove(folder / ("bin/town_north" + std::string(suffix)));

    // Far from both: each wants its base only.
    testing::internal::CaptureStderr();
    // The failure is reported on stderr with the location's name and does not reach the caller as
    // an exception.
    EXPECT_NO_THROW(level->updateLod({-100, 0, 1000}, true));
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostics.find("location \"north\""), std::string::npos) << diagnostics;
    // The north keeps the context it had instead of being left with none. It comes first in the
    // list, so the south's switch also shows that the loop went on after the failure.
    EXPECT_EQ(nameOf(slot("north").active), "town_north_H");
    EXPECT_EQ(nameOf(slot("south").active), "town_south");
}

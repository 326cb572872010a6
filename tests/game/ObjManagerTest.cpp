/*
 * Builds a small placement tree in code and checks how the manager turns it into objects, shows
 * them by distance, enables, resets and adds to them. The constructor only prepares the tree under
 * the manager's scene; objects appear once a test calls populate or createObject. Tests then reach
 * them by index, which follows the order of the tree.
 */
#include "game/AnimatedObject.h"
#include "game/ObjManager.h"
#include "game/PhysObj.h"
#include "game/WorldObjectsTestSupport.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A manager over a placement tree made in code: "bench" (SimpleObj), an untagged "group" holding
// "crate" (PhysObj) and "figure" (AnimatedObject), then "ghost" of a type nothing knows.
class ObjManagerTest : public WorldObjectsTest {
protected:
    ObjManagerTest() {
        settings.set("detail", "objects_lod", Base::intValue(100));
        manager = new ObjManager;
        manager->scene = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
        root = Base::dynamicRefCast<Node::ITransform>(manager->scene->getEntity());
        place(root, "bench", "SimpleObj", {10, 0, 0});
        Base::RCRef<Node::ITransform> group = place(root, "group", "", {0, 0, 50});
        place(group, "crate", "PhysObj", {1, 0, 0});
        place(group, "figure", "AnimatedObject", {0, 0, 2});
        place(root, "ghost", "NoSuchObjectType", {0, 0, 0});
    }
    // Runs after every test, so disable is also called on a manager that was not enabled or is
    // already disabled. The manager goes before the fixture's other members and its base.
    ~ObjManagerTest() override {
        manager->disable();
        manager = nullptr;
    }

    Base::RCRef<Node::ITransform> place(const Base::RCRef<Node::ITransform>& parent,
                                        const std::string& name, const std::string& tag,
                                        const Vector3& at) {
        Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
        // Keeps a reference to the handle beyond this call, as the caller gets only the node.
        handles.push_back(handle);
        auto node = Base::dynamicRefCast<Node::ITransform>(handle->getEntity());
        node->setName(name);
        node->setTag(tag);
        node->setTransform(placedAt(at), Node::SpaceLocal);
        node->setParent(parent);
        return node;
    }

    SimpleObj& object(size_t index) {
        // The index is checked by at(), which throws past the end, but the cast is not: the entity
        // has to be a SimpleObj or derive from it.
        return static_cast<SimpleObj&>(*manager->objects.at(index)->entity());
    }

    SettingChanges settings;
    Base::RCRef<ObjManager> manager;
    Base::RCRef<Node::ITransform> root;
};

TEST_F(ObjManagerTest, PlacementsBecomeHiddenObjectsInPreOrderAtTheirPlaces) {
    manager->populate();
    // Five nodes were placed, but the untagged group and the ghost of unknown type give no object.
    ASSERT_EQ(manager->objects.size(), 3u);
    const char* classes[] = {"SimpleObj", "PhysObj", "AnimatedObject"};
    const Vector3 places[] = {{10, 0, 0}, {1, 0, 0}, {0, 0, 2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(object(i).getClassInfo()->name(), Base::Name(classes[i]));
        EXPECT_EQ(object(i).lod, 2);
        EXPECT_FALSE(object(i).shown);
        // The place is relative to the parent: the crate is expected at z 0, although its group
        // stands at z 50.
        EXPECT_FLOAT_EQ(object(i).spawnTransform.translation.x, places[i].x) << classes[i];
        EXPECT_FLOAT_EQ(object(i).spawnTransform.translation.z, places[i].z) << classes[i];
    }
}

TEST_F(ObjManagerTest, ObjectsAreShownWithinTheRangeMeasuredToTheirEdge) {
    manager->populate();
    SimpleObj& bench = object(0);
    bench.radius = 10;
    struct Case {
        float distance;
        int32_t lod;
    };
    // 100^2 - 10^2 is within 100^2; 101^2 - 10^2 is not.
    for (const Case& c : {Case{100, 0}, Case{101, 2}, Case{50, 0}}) {
        // The bench stands at x 10, so adding that makes c.distance the distance to its centre.
        // The last case brings it back into range after the second has hidden it.
        manager->updateLod({10 + c.distance, 0, 0});
        EXPECT_EQ(bench.lod, c.lod) << c.distance << " m";
        EXPECT_EQ(bench.shown, c.lod == 0);
    }
}

TEST_F(ObjManagerTest, EnablingTwiceEnablesTheObjectsOnce) {
    manager->populate();
    manager->enable();
    manager->enable();
    EXPECT_TRUE(object(0).enabled);
    // A single disable has to undo both calls of enable; if they were counted, the object would
    // stay enabled.
    manager->disable();
    EXPECT_FALSE(object(0).enabled);
    EXPECT_FALSE(manager->enabled);
}

TEST_F(ObjManagerTest, ResetAllPutsEveryObjectBackAtItsPlacement) {
    manager->populate();
    object(0).setTransform(placedAt({-7, 0, 3}));
    manager->resetAll();
    EXPECT_FLOAT_EQ(object(0).transform.translation.x, 10);
}

TEST_F(ObjManagerTest, CreatedObjectsJoinTheManager) {
    const Base::RCRef<HEntity> made = manager->createObject("SimpleObj");
    ASSERT_EQ(manager->objects.size(), 1u);
    EXPECT_EQ(manager->objects[0], made);
    EXPECT_TRUE(Base::dynamicRefCast<SimpleObj>(made->getEntity()));
}

}  // namespace

/*
 * Checks how traffic light objects come from a table of records and how their lamps show and hide
 * model nodes. Most tests fill the structure's light table, create the lights and read the result
 * from three places: the object manager, the light registry and the controllers' lists of lights
 * by phase. The registry belongs to the structure, so both work on the same controllers. A class
 * without a model is registered under the light objects' class name, so the manager can make them
 * without one.
 */
#include "game/ObjManager.h"
#include "game/PhysObj.h"
#include "game/WorldObjectsTestSupport.h"
#include "traffic/Structure.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/TrafficLightObjects.h"

#include <gtest/gtest.h>

#include <numbers>
#include <set>
#include <string>

// The light objects' type, without a model, as tests make it by class.
class TestTrafficLightObject : public PhysObj {
    BASE_OBJECT(TestTrafficLightObject)
public:
    Base::RCRef<Base::Object> clone() const override { return new TestTrafficLightObject; }
};

BASE_REGISTER_CLASS(TestTrafficLightObject, "physTrafficLight", PhysObj)

namespace {

using Traffic::TrafficLightRecord;

class TrafficLightObjectsTest : public WorldObjectsTest {
protected:
    // Only controllers 1 and 2 exist, with different times; a record that names another number
    // finds no controller.
    TrafficLightObjectsTest() {
        structure.hosts[1].Setup(15, 3.5f);
        structure.hosts[2].Setup(12, 2);
        manager = new ObjManager;
    }
    // Lets go of the manager before the structure and the base fixture are torn down.
    ~TrafficLightObjectsTest() override { manager = nullptr; }

    // Makes a named transform under the parent, if there is one. The handle is kept in the
    // fixture's list, so the entity outlives this call.
    Base::RCRef<Node::ITransform> node(const std::string& name,
                                       const Base::RCRef<Node::ITransform>& parent) {
        Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
        handles.push_back(handle);
        auto made = Base::dynamicRefCast<Node::ITransform>(handle->getEntity());
        made->setName(name);
        if (parent) made->setParent(parent);
        // Every node starts drawn, so one found hidden later was hidden by the lamps.
        made->setFlags(Node::FlagDrawn, Node::FlagDrawn, false);
        return made;
    }

    // The cast is unchecked: the object at the index must be a SimpleObj or derive from it.
    SimpleObj& object(size_t index) {
        return static_cast<SimpleObj&>(*manager->objects.at(index)->entity());
    }

    Traffic::Structure structure;
    Traffic::TrafficLightRegistry& registry = *structure.lights;
    Base::RCRef<ObjManager> manager;
};

TEST_F(TrafficLightObjectsTest, LampsShowEachPatternAndSkipMissingNodes) {
    Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name("SimpleObj"), nullptr, 1);
    handles.push_back(handle);
    Base::RCRef<HEntity> root = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
    handles.push_back(root);
    static_cast<SimpleObj&>(*handle->entity()).curNode = root;
    const auto model = Base::dynamicRefCast<Node::ITransform>(root->getEntity());
    std::map<std::string, Base::RCRef<Node::ITransform>> nodes;
    for (const char* name : {"light_red_on", "light_red_off", "light_yellow_on",
                             "light_green_on", "light_green_off"})
        nodes[name] = node(name, model);
    // A child of a lamp node shows that drawing or hiding a lamp reaches what hangs below it.
    nodes["bulb"] = node("bulb", nodes["light_red_on"]);

    Traffic::TrafficLightLamps lamps(handle, u"lamps");
    EXPECT_EQ(lamps.nodes[3], nullptr);  // "light_yellow_off"
    using Shown = std::set<std::string>;
    // Indexed by phase state. States 2 and 3 draw the same nodes although their green values are 1
    // and 2: both count as lit.
    const Shown expected[5] = {
        {"light_red_on", "bulb", "light_green_off"},
        {"light_red_on", "bulb", "light_yellow_on", "light_green_off"},
        {"light_red_off", "light_green_on"},
        {"light_red_off", "light_green_on"},
        {"light_red_off", "light_yellow_on", "light_green_off"}};
    // One lamps object goes through the states in order, so each state must also undo the one
    // before: state 2 has to hide the "light_yellow_on" that state 1 drew.
    for (int32_t state = 0; state < 5; ++state) {
        Traffic::LampPattern(state, lamps.lamps);
        lamps.Update();
        Shown shown;
        for (const auto& [name, lamp] : nodes)
            if (lamp->getFlags() & Node::FlagDrawn) shown.insert(name);
        EXPECT_EQ(shown, expected[state]) << "state " << state;
    }
}

TEST_F(TrafficLightObjectsTest, LightsArePlacedListedAndDrivenByTheirControllers) {
    // After the name come x, y, phase, controller and heading in degrees. The second record is
    // phase 2 of controller 1, the third is phase 1 of controller 2.
    structure.lightTable = {{u"trafficLight14", 674.239f, 660.274f, 1, 1, -50.919f},
                            {u"trafficLight7", 710.149f, 607.847f, 2, 1, 83.505f},
                            {u"trafficLight7", 20, -600, 1, 2, 180}};
    Traffic::CreateTrafficLights(registry, manager.get());
    ASSERT_EQ(manager->objects.size(), 3u);
    EXPECT_EQ(registry.table, structure.lightTable);

    for (size_t i = 0; i < 3; ++i) {
        const TrafficLightRecord& record = structure.lightTable[i];
        const SimpleObj& light = object(i);
        EXPECT_EQ(light.getClassInfo()->name(), Base::Name("physTrafficLight"));
        // The table's point is shifted and its y is negated to give world z: the first record
        // lands at x 674.239 - 19.965 = 654.274 and z -660.274 - 635.372 = -1295.646.
        EXPECT_NEAR(light.transform.translation.x, record.x - 19.965f, 1e-3f);
        EXPECT_EQ(light.transform.translation.y, 3.0f);
        EXPECT_NEAR(light.transform.translation.z, -record.y - 635.372f, 1e-3f);
        // The table's heading is in degrees and turns the other way: -50.919 becomes about +0.889
        // radians.
        const Matrix3 turned =
            Matrix3::rotationY(-record.heading * std::numbers::pi_v<float> / 180);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(light.transform.matrix.m[row][column], turned.m[row][column], 1e-6f);
        EXPECT_EQ(light.transform.flags, 0x11u);
        EXPECT_EQ(light.snapEvery, 100);
        EXPECT_TRUE(light.enabled);
    }

    // The second "trafficLight7" is made but not listed: the first shows both records' phases.
    ASSERT_EQ(registry.lights.size(), 2u);
    auto* first = dynamic_cast<Traffic::TrafficLightLamps*>(registry.FindByName(u"trafficLight7"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object, manager->objects[1]);
    EXPECT_EQ(first->placement(), &object(1).transform);
    EXPECT_EQ(structure.hosts.at(1).lightsByPhase.at(2),
              (std::vector<Traffic::TrafficLight*>{first}));
    EXPECT_EQ(structure.hosts.at(2).lightsByPhase.at(1),
              (std::vector<Traffic::TrafficLight*>{first}));
    EXPECT_EQ(structure.hosts.at(1).lightsByPhase.at(1),
              (std::vector<Traffic::TrafficLight*>{registry.FindByName(u"trafficLight14")}));
}

TEST_F(TrafficLightObjectsTest, ALightOfAnUnknownControllerFailsBeforeAnyObject) {
    // The first record is valid, so finding no object at all afterwards shows that the controllers
    // of the whole table are looked up before the first object is made.
    structure.lightTable = {{u"trafficLight1", 0, 0, 1, 1, 0}, {u"trafficLight9", 0, 0, 1, 9, 0}};
    EXPECT_EQ(failureOf([&] { Traffic::CreateTrafficLights(registry, manager.get()); }),
              "no controller #9 for light trafficLight9");
    EXPECT_TRUE(manager->objects.empty());
    EXPECT_TRUE(registry.lights.empty());
}

TEST_F(TrafficLightObjectsTest, WithoutAnObjectManagerTheControllersStillRun) {
    structure.lightTable = {{u"trafficLight1", 0, 0, 1, 1, 0}};
    testing::internal::CaptureStderr();
    Traffic::CreateTrafficLights(registry, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No \"glob\\objManager\": the traffic lights have no objects\n");
    EXPECT_TRUE(registry.lights.empty());
    // The table is still taken over, although no light is listed.
    EXPECT_EQ(registry.table.size(), 1u);
    // The controller starts in its 3.5 s change-over; 20 s outlast that, so it must have left it.
    structure.Update(20);
    EXPECT_FALSE(structure.hosts.at(1).inTransition);
}

}  // namespace

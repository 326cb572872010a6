/*
 * Builds small scenes of named fake nodes, hands their roots to the scene manager and checks what
 * it draws, clears and publishes. Roots go in through addScene with flags, a layer for opaque
 * nodes, a layer for transparent ones and a light maximum. A test then renders and reads
 * sceneDrawLog, or looks straight into the manager's main and overlay lists. The log and the
 * device's call record keep growing from frame to frame, so a check on one frame alone has to
 * clear them first. Lighting is read both from the manager and from the globals it publishes to
 * the render.
 */
#include "render/SceneMgrTestSupport.h"

#include "core/base/Variant.h"
#include "render/NodeEvents.h"

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class SceneMgrTest : public SceneMgrFixture {};

// The scenes go in out of drawing order on purpose. The overlay is added first and still comes
// last, and the glass of two scenes is merged into one far to near sequence, 8, 5, 2, while the
// opaque wall and car are both drawn before it.
TEST_F(SceneMgrTest, OpaqueThenTransparentFarToNearThenOverlays) {
    SceneMgr& scenes = manager();
    scenes.addScene(scene({{"overlay", 1}}), SceneFlags::overlay, 0, 0, 4);
    scenes.addScene(scene({{"glassNear", 2}, {"wall", 9}, {"glassFar", 8}}), 0x180, 0, 0, 4);
    scenes.addScene(scene({{"car", 5}, {"glassMid", 5}}), 0x465, 0, 0, 4);
    // Drops the calls made so far, so that the Clear count below belongs to this one frame.
    null_.device->clearCalls();
    scenes.render();
    EXPECT_EQ(sceneDrawLog(), (Strings{"wall", "car", "glassFar", "glassMid", "glassNear",
                                       "overlay"}));
    // Main scenes and overlays share a single clear; a second one would wipe the scene under the
    // overlay.
    EXPECT_EQ(null_.calls({"Clear"}).size(), 1u);
    // EXPECT lets the test run on after a failure, so this stops it before the index below reads
    // an empty vector.
    ASSERT_FALSE(null_.calls({"Clear"}).empty());
    EXPECT_NE(null_.calls({"Clear"})[0].find("204080"), std::string::npos);
}

TEST_F(SceneMgrTest, AViewCoveredWhenTheFrameBeginsIsOnlyCleared) {
    SceneMgr& scenes = manager();
    scenes.addScene(scene({{"wall", 9}}), 0x180, 0, 0, 4);
    scenes.addScene(scene({{"overlay", 1}}), SceneFlags::overlay, 0, 0, 4);
    bool covered = true;
    int32_t asked = 0;
    // The callback captures by reference, so changing the local flag later changes the answer for
    // the next frame. The counter shows that one frame asks once, although there are two scenes in
    // two lists.
    scenes.setViewCover([&] {
        ++asked;
        return covered;
    });
    null_.device->clearCalls();
    scenes.render();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(sceneDrawLog().empty());
    EXPECT_EQ(null_.calls({"Clear"}).size(), 1u);

    // The second frame asks again and draws. Once the callback is taken away the third frame draws
    // without asking, so the count stays at 2. The log is not cleared in between and therefore
    // holds both drawn frames.
    covered = false;
    scenes.render();
    EXPECT_EQ(sceneDrawLog(), (Strings{"wall", "overlay"}));
    scenes.setViewCover(nullptr);
    scenes.render();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(sceneDrawLog(), (Strings{"wall", "overlay", "wall", "overlay"}));
}

TEST_F(SceneMgrTest, LayersDrawInOrderAndARootIsAddedOnce) {
    SceneMgr& scenes = manager();
    Node::ITransform& late = scene({{"late", 1}});
    scenes.addScene(late, 0, 5, 5, 0);
    // Adding the same root again must not duplicate its elements, or the node would be drawn twice
    // and the list below would hold two.
    scenes.addScene(late, 0, 5, 5, 0);
    scenes.addScene(scene({{"early", 1}}), 0, -1, -1, 0);
    scenes.render();
    EXPECT_EQ(sceneDrawLog(), (Strings{"early", "late"}));
    // Layers 5 and -1 make two lists sorted by layer, so index 1 is the list of layer 5 even
    // though its scene was added first.
    ASSERT_EQ(scenes.mainLists().size(), 2u);
    EXPECT_EQ(scenes.mainLists()[1].elements.size(), 1u);

    // Removing the last element of a layer drops the whole list, leaving only the list of layer
    // -1.
    scenes.removeScene(late);
    sceneDrawLog().clear();
    scenes.render();
    EXPECT_EQ(sceneDrawLog(), (Strings{"early"}));
    EXPECT_EQ(scenes.mainLists().size(), 1u);
}

// Reads the rules off the lists without rendering. Bit 0x200 picks the overlay lists, bit 0x1
// gives kind 1, and bit 0x4 keeps the light maximum unless the scene is an overlay. For example
// 0x465 contains 0x1 and 0x4 but not 0x200, so it is a main scene of kind 1 with all 4 lights,
// while 0x204 has 0x4 and still keeps 0.
TEST_F(SceneMgrTest, SceneFlagsDecideListsKindsAndLightCounts) {
    struct Case {
        uint32_t flags;
        int32_t maxLights;
        bool overlay;
        int32_t keptLights;
        int32_t kind;
    };
    const Case cases[] = {
        {0, 4, false, 0, 0},        // unlit: no lights
        {0x4, 3, false, 3, 0},      // lit
        {0x180, 4, false, 0, 0},    // a level: static, unlit
        {0x465, 4, false, 4, 1},    // a car: dynamic and lit
        {0x5, 2, false, 2, 1},      // a character
        {0x204, 4, true, 0, 0},     // overlay: lit but no lights
        {0x201, 4, true, 0, 1},     // dynamic overlay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Node::ITransform& root = scene({{"node", 1}});
        manager().addScene(root, c.flags, 0, 0, c.maxLights);
        const auto& lists = c.overlay ? manager().overlayLists() : manager().mainLists();
        const auto& other = c.overlay ? manager().mainLists() : manager().overlayLists();
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_TRUE(other.empty());
        ASSERT_EQ(lists[0].elements.size(), 1u);
        EXPECT_EQ(lists[0].elements[0].desc->maxLights, c.keptLights);
        EXPECT_EQ(lists[0].elements[0].kind, c.kind);
        // Each case expects exactly one list with one element, so the root has to leave before the
        // next case starts.
        manager().removeScene(root);
        EXPECT_TRUE(manager().mainLists().empty() && manager().overlayLists().empty());
    }
}

TEST_F(SceneMgrTest, ListsFollowNodesLinkedAndUnlinkedBelowTheRoot) {
    Node::Transform& root = scene({{"wall", 3}});
    manager().addScene(root, 0x180, 0, 2, 0);
    Base::RCRef<Node::Transform> holder = spawn("Transform", "holder");
    Base::RCRef<Node::Transform> glass = spawn("FakeVisEntity", "glassPane");
    Base::RCRef<Node::Transform> sun = spawn("Light", "env_light");
    // Both nodes are linked to the holder while it is still outside the scene, so the one
    // setParent on the holder below has to bring in the whole subtree.
    glass->setParent(holder);
    sun->setParent(holder);
    dynamic_cast<Node::ILight&>(*sun).setLightType(Node::ILight::Directional);
    // A subtree linked below a child of the root joins with the root's description.
    holder->setParent(root.getChild(0));
    // The root was added with opaque layer 0 and transparent layer 2. The wall stays in the first
    // list and the glass opens a second one at layer 2.
    ASSERT_EQ(manager().mainLists().size(), 2u);
    EXPECT_EQ(manager().mainLists()[1].layer, 2);
    EXPECT_EQ(manager().mainLists()[1].elements[0].node.get(), glass.get());
    EXPECT_EQ(manager().getEnvLight(), dynamic_cast<Node::ILightSource*>(sun.get()));

    // Unlinking the holder undoes both effects at once: the glass takes its list with it and the
    // environment light is given up.
    holder->setParent(nullptr);
    ASSERT_EQ(manager().mainLists().size(), 1u);
    EXPECT_EQ(manager().mainLists()[0].elements[0].node->getName(), "wall");
    EXPECT_EQ(manager().getEnvLight(), nullptr);

    // After the scene is removed its root's links reach nothing.
    manager().removeScene(root);
    holder->setParent(root.getChild(0));
    EXPECT_TRUE(manager().mainLists().empty());
}

// The intensities 2 and 3 tell the two suns apart in the published colour, where component 1
// equals the intensity. The ambient light bears the same node name, which shows that the name
// alone does not make a sun.
TEST_F(SceneMgrTest, AnAmbientEnvLightIsNeverTheSunAndRemovingTheSunFallsBackToAnother) {
    Node::Transform& ambientOnly = sceneOf({lightNode("env_light", Node::ILight::Ambient, 1)});
    manager().addScene(ambientOnly, 0x180, 0, 0, 4);
    EXPECT_EQ(manager().getEnvLight(), nullptr);

    Node::Transform& first = sceneOf({lightNode("env_light", Node::ILight::Directional, 2)});
    Node::Transform& second = sceneOf({lightNode("env_light", Node::ILight::Directional, 3)});
    manager().addScene(first, 0x180, 0, 0, 4);
    manager().addScene(second, 0x180, 0, 0, 4);
    auto* firstSun = dynamic_cast<Node::ILight*>(first.getChild(0).get());
    // With two suns in static scenes, the one added first stays in charge.
    EXPECT_EQ(manager().getEnvLight(), firstSun);
    Base::Variant colour;
    ASSERT_TRUE(null_.render->getGlobal(Base::Name("lightClrEnv"), colour));
    EXPECT_FLOAT_EQ(colour.asFloat4()[1], 2.0f);

    // No frame is rendered between the removal and the checks, so removeScene itself must choose
    // the next sun and publish its colour.
    manager().removeScene(first);
    EXPECT_EQ(manager().getEnvLight(), dynamic_cast<Node::ILight*>(second.getChild(0).get()));
    ASSERT_TRUE(null_.render->getGlobal(Base::Name("lightClrEnv"), colour));
    EXPECT_FLOAT_EQ(colour.asFloat4()[1], 3.0f);
    manager().removeScene(second);
    EXPECT_EQ(manager().getEnvLight(), nullptr);
}

TEST_F(SceneMgrTest, ASunBroughtByALaterOrDynamicSceneTurnsNeitherTheLightNorTheShadows) {
    // Makes a scene whose only node is a sun. The direction is set in world space after loading
    // and before the scene is added, so the manager never sees the default one.
    const auto sunScene = [this](const Vector3& direction) -> Node::Transform& {
        Node::Transform& root = sceneOf({lightNode("env_light", Node::ILight::Directional, 1)});
        dynamic_cast<Node::ILight&>(*root.getChild(0)).setDirection(direction, Node::SpaceWorld);
        return root;
    };
    const Vector3 down{0, -1, 0}, turned{1, 0, 0};
    // Checks the light and the published global together, since one could be right while the other
    // is stale. The turned sun has y = 0 and the expected one y = -1, so a wrong choice misses the
    // tolerance by far. The ASSERTs leave the lambda only, not the test.
    const auto expectSunDown = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(manager().getEnvLight());
        EXPECT_NEAR(manager().getEnvLight()->getDirection(Node::SpaceWorld).y, -1, 1e-5f);
        Base::Variant direction;
        ASSERT_TRUE(null_.render->getGlobal(Base::Name("lightDirEnv"), direction));
        EXPECT_NEAR(direction.asVector3().y, -1, 1e-5f);
    };
    // A car carrying a sun comes before the level: the level's sun still lights it.
    Node::Transform& car = scene({{"car", 5}});
    Node::Transform& carSun = sunScene(turned);
    // Linked before the car is added, so the turned sun enters as part of a dynamic scene and is
    // the first one the manager meets.
    carSun.setParent(car.getChild(0));
    manager().addScene(car, 0x465, 0, 0, 4);
    manager().addScene(sunScene(down), 0x180, 0, 0, 4);
    expectSunDown("the level added after the car");
    manager().render();
    // The sun scenes have no visible nodes, so the car is the single element in the lists. The
    // reference stays usable in the loop below because the car's scene is not removed.
    const ISceneMgr::SceneDesc& carDesc = *manager().mainLists()[0].elements[0].desc;
    ASSERT_TRUE(carDesc.shadow);
    EXPECT_NEAR(carDesc.shadow->direction.y, -1, 1e-5f);

    // Static or dynamic, a scene with a turned sun added and removed later changes nothing.
    for (const uint32_t flags : {0x180u, 0x465u}) {
        SCOPED_TRACE(flags);
        Node::Transform& box = sunScene(turned);
        manager().addScene(box, flags, 0, 0, 4);
        manager().render();
        expectSunDown("a box with its own sun added");
        EXPECT_NEAR(carDesc.shadow->direction.y, -1, 1e-5f);
        manager().removeScene(box);
        manager().render();
        expectSunDown("the box removed");
        EXPECT_NEAR(carDesc.shadow->direction.y, -1, 1e-5f);
    }
}

TEST_F(SceneMgrTest, TheLightingLocatorSetsGammaContrastSaturationAndTheirGlobals) {
    // The contrast that holds before a locator is loaded; the 6.0 below therefore comes from the
    // scene.
    EXPECT_FLOAT_EQ(manager().contrast(), 0.01f);
    manager().addScene(sceneOf({lightingInfoNode(2.2f, 6.0f, 0.5f)}), 0x180, 0, 0, 4);
    EXPECT_FLOAT_EQ(manager().gamma(), 2.2f);
    EXPECT_FLOAT_EQ(manager().contrast(), 6.0f);
    EXPECT_FLOAT_EQ(manager().saturation(), 0.5f);
    Base::Variant value;
    ASSERT_TRUE(null_.render->getGlobal(Base::Name("sceneGamma"), value));
    EXPECT_FLOAT_EQ(value.asFloat(), 2.2f);
    ASSERT_TRUE(null_.render->getGlobal(Base::Name("sceneContrast"), value));
    EXPECT_FLOAT_EQ(value.asFloat(), 6.0f);

    // Alpha comes first in the initializer. Each checked channel is multiplied by the scale and
    // the contrast: red 0.5 * 0.5 * 6 = 1.5 and blue 2 * 0.5 * 6 = 6, while alpha stays 1.
    Color colour{1, 0.5f, 1, 2};
    manager().scaleLightColor(colour, 0.5f);
    EXPECT_FLOAT_EQ(colour.a, 1);
    EXPECT_FLOAT_EQ(colour.r, 1.5f);
    EXPECT_FLOAT_EQ(colour.b, 6.0f);
}

TEST_F(SceneMgrTest, AmbientLightsSumEveryFrame) {
    Formats::SceneNodeDesc dim = lightNode("fill", Node::ILight::Ambient, 0.5f);
    manager().addScene(sceneOf({dim, lightNode("sky", Node::ILight::Ambient, 0.25f),
                                lightNode("sun", Node::ILight::Directional, 9)}),
                       0x180, 0, 0, 4);
    // The sum is made during the frame: 0.5 + 0.25 = 0.75. The directional light of 9 would be
    // plain to see if it were counted.
    manager().render();
    EXPECT_FLOAT_EQ(manager().ambient().r, 0.75f);
    EXPECT_FLOAT_EQ(manager().ambient().a, 0.0f);
}

TEST_F(SceneMgrTest, TheLightThresholdNeverDividesByANonPositiveScale) {
    // Shader model 2: 0.25 over "hdrScale", which only a positive global replaces.
    EXPECT_FLOAT_EQ(manager().getLightThreshold(), 25.0f);
    // Zero would divide by zero, and -1 would give -0.25, a threshold that lights of no intensity
    // would pass. Both leave the earlier 25 in place.
    for (float published : {0.0f, -1.0f}) {
        null_.render->setGlobalFloat(Base::Name("hdrScale"), published);
        manager().render();
        EXPECT_FLOAT_EQ(manager().getLightThreshold(), 25.0f);
    }
    // A positive value is taken up by the next frame: 0.25 / 0.5 = 0.5.
    null_.render->setGlobalFloat(Base::Name("hdrScale"), 0.5f);
    manager().render();
    EXPECT_FLOAT_EQ(manager().getLightThreshold(), 0.5f);
}

}  // namespace

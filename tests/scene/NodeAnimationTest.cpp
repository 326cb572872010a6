/*
 * Checks how nodes loaded from a scene record follow an animation held by a node above them. The
 * fixture caches a fake animation, encodes a small tree and loads it into root; each test then
 * edits the copy of the animation that root holds and calls execute on root to push the change
 * down. Nothing moves between an edit and the next execute, so values to compare against are read
 * before it.
 */
#include "core/base/MathTestHelpers.h"
#include "formats/SceneRecordWriter.h"
#include "scene/Light.h"
#include "scene/NodeTestSupport.h"
#include "support/EncodedBytes.h"

#include <cstring>

namespace {

using Base::RCRef;
using Formats::SceneNodeDesc;
using Node::ITransform;

// The loaded place, (0, 0, 1), differs from that of each object in walk(), so a node that failed
// to pull its transform would show.
SceneNodeDesc animated(const char* type, const char* name, const char* object,
                       Formats::SceneNodePayload payload = {}) {
    SceneNodeDesc desc;
    desc.type = type;
    desc.name = name;
    desc.animObject = object;
    desc.transform = placement({1, 1, 1}, {}, {0, 0, 1});
    desc.payload = std::move(payload);
    return desc;
}

// Three objects, the body turned and lifted.
FakeAnimation walk() {
    FakeAnimation animation;
    animation.objects = {{"bodyObject", placement({1, 1, 1}, {0.3f, 0, 0}, {1, 2, 3}), {}},
                         {"handObject", placement({1, 1, 1}, {}, {0, 1, 0}), {}},
                         {"lampObject", ::Transform{}, {}}};
    return animation;
}

// rig, driven by "walk"
//   body ("bodyObject")
//     hand ("handObject")
//   lamp, a spot light ("lampObject")
//   ghost ("missingObject", which "walk" lacks)
class NodeAnimation : public NodeTest {
protected:
    NodeAnimation() {
        SceneNodeDesc rig = animated("Transform", "rig", "");
        rig.animName = "walk";
        rig.transform = placement({2, 2, 2}, {0, 0.5f, 0}, {5, 0, 0});
        // The body gets its child before it is copied into the rig's list; a child added
        // afterwards would not reach the record.
        SceneNodeDesc body = animated("Transform", "body", "bodyObject");
        body.children = {animated("Transform", "hand", "handObject")};
        rig.children = {
            body,
            animated("Light", "lamp", "lampObject",
                     Formats::SceneLightDesc{3, {0, 1, 1, 1}, 1, {1, 0, 0}, 0.5f, 0.9f}),
            animated("Transform", "ghost", "missingObject")};
        std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, rig); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        // The record is loaded into root itself, so root takes the rig's place and holds the
        // animation.
        root->loadScene(in, Entity::Fresh, Base::Name());
    }

    // The position starts at zero on each call, so this returns the first match in the whole tree,
    // at any depth.
    RCRef<ITransform> find(const char* name) {
        int32_t position = 0;
        return root->findNextByName(position, name, -1);
    }
    // Gives a reference into root's own copy, so a change made through it takes effect at the next
    // execute. The name has to be one that walk() holds, as the index is used unchecked.
    FakeAnimation::Object& object(const char* name) {
        FakeAnimation& animation = CachedAnimations::of(*root);
        return animation.objects[size_t(animation.findObject(name))];
    }

    // Initialised before the constructor's body runs, so the animation can already be found when
    // the record is loaded.
    CachedAnimations cached{{{"walk", walk()}}};
    RCRef<Node::Transform> root = make("root");
};

// Compares bits, flags included, so it suits transforms that are copied or computed by the very
// same steps; a rounding difference would fail.
void expectSame(const ::Transform& actual, const ::Transform& expected) {
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(::Transform)), 0);
}

}  // namespace

TEST_F(NodeAnimation, EachAnimatedNodePullsItsObjectsTransformFromTheAnimationAbove) {
    ASSERT_TRUE(root->getAnim());
    EXPECT_EQ(root->getAnimName(), "walk");
    RCRef<ITransform> body = find("body"), hand = find("hand"), ghost = find("ghost");
    // Noted before the first execute, to tell an untouched node from one that was reset.
    const ::Transform ghostPlace = ghost->getTransform(Node::SpaceLocal);
    root->execute();
    expectSame(body->getTransform(Node::SpaceLocal), object("bodyObject").transform);
    expectSame(hand->getTransform(Node::SpaceLocal), object("handObject").transform);
    expectSame(body->getTransform(Node::SpaceWorld),
               root->getTransform(Node::SpaceWorld) * object("bodyObject").transform);
    // An object the animation lacks leaves its node as loaded.
    expectSame(ghost->getTransform(Node::SpaceLocal), ghostPlace);
    EXPECT_TRUE(dynamic_cast<Node::Transform&>(*ghost).isVisible());
}

TEST_F(NodeAnimation, VisibilityBelowOneHalfHidesTheNodeAndHoldsItsSubtree) {
    auto& body = dynamic_cast<Node::Transform&>(*find("body"));
    RCRef<ITransform> hand = find("hand");
    root->execute();
    const ::Transform handBefore = hand->getTransform(Node::SpaceLocal);
    // The hand's object moves as well, so an unchanged hand after the next execute shows that the
    // hidden body held it back.
    object("handObject").transform.translation = {0, 9, 9};

    object("bodyObject").channels["visibility"] = 0.49f;
    root->execute();
    EXPECT_FALSE(body.isVisible());
    expectSame(hand->getTransform(Node::SpaceLocal), handBefore);

    // One half itself counts as visible, and the hand catches up in the same execute that shows
    // the body again.
    object("bodyObject").channels["visibility"] = 0.5f;
    root->execute();
    EXPECT_TRUE(body.isVisible());
    expectNear(hand->getTransform(Node::SpaceLocal).translation, {0, 9, 9}, 0);
}

TEST_F(NodeAnimation, ALightPullsItsColourIntensityAndConesAndHidesWithItsNode) {
    auto lamp = Base::dynamicRefCast<Node::Light>(find("lamp"));
    // The penumbra channel is an offset from the cone: 1.0 and -0.4 give an outer angle of 0.6,
    // below the inner 1.0, so the cone ends at 0.6 and the penumbra at 1.0.
    object("lampObject").channels = {{"colorR", 0.2f}, {"colorG", 0.4f}, {"colorB", 0.6f},
                                     {"intensity", 3}, {"coneAngle", 1.0f},
                                     {"penumbraAngle", -0.4f}};
    root->execute();
    EXPECT_EQ(lamp->getColor().r, 0.2f);
    EXPECT_EQ(lamp->getColor().g, 0.4f);
    EXPECT_EQ(lamp->getColor().b, 0.6f);
    EXPECT_EQ(lamp->getIntensity(), 3.0f);
    // An outer cone that would be smaller than the inner one swaps with it.
    EXPECT_FLOAT_EQ(lamp->getConeAngle(), 0.6f);
    EXPECT_FLOAT_EQ(lamp->getPenumbraAngle(), 1.0f);

    // Assigning the map drops the earlier colour and intensity channels. Both the cone of 7 and
    // the outer angle of 7 + 1 = 8 are limited to the full cone.
    object("lampObject").channels = {{"coneAngle", 7.0f}, {"penumbraAngle", 1.0f}};
    root->execute();
    EXPECT_EQ(lamp->getConeAngle(), Node::ILight::fullCone);
    EXPECT_EQ(lamp->getPenumbraAngle(), Node::ILight::fullCone);
    EXPECT_TRUE(lamp->getFlags() & Node::FlagDrawn);

    // Added beside the cone channels. Once hidden, the lamp has no range and affects no sphere, so
    // callers need not test its visibility first.
    object("lampObject").channels["visibility"] = 0.2f;
    root->execute();
    EXPECT_FALSE(lamp->getFlags() & Node::FlagDrawn);
    EXPECT_EQ(lamp->rangeFor(0.1f), 0.0f);
    EXPECT_FALSE(lamp->affectsSphere({0, 0, 1}, 1, 0.1f));
}

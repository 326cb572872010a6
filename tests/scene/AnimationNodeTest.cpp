/*
 * Loads a scene whose root refers to an animation and checks that a node below it takes over its
 * object's transform and visibility. Data goes from the pack through the animation's evaluate into
 * the node tree's execute, so the test evaluates before each execute.
 */
#include "core/res/ResourceMgr.h"
#include "formats/AnimationWriter.h"
#include "formats/SceneRecordWriter.h"
#include "scene/AnimationTestSupport.h"
#include "scene/NodeTestSupport.h"
#include "support/EncodedBytes.h"

#include <cstring>

namespace {

using Base::RCRef;
using Node::ITransform;

// A node tree over a loaded animation: "rig" holds "wave", whose object "bodyObject" drives the
// node "body"; its "visibility" goes from 0.49 at 0 s to 0.5 at 1 s.
class AnimationNode : public NodeTest {
protected:
    AnimationNode() {
        std::vector<IJoint> objects(1);
        objects[0].name = "bodyObject";
        objects[0].curves = {{"translateY", {{0, 0}, {4, 2}}},
                             {"rotateX", {{0.3f, 0}}},
                             {"visibility", {{0.49f, 0}, {0.5f, 1}}}};
        Formats::PackWriter writer;
        writer.addEntry({Base::intValue(resAnimation), Base::stringValue("wave")},
                        {Formats::encodeAnimationObjects(objects),
                         Formats::encodeAnimationClips({{"up", clipOf(0, 2)}})});
        // The pack has to be in place before the scene is loaded, because the scene record refers
        // to the animation by name alone.
        folder_.writePack("anims", writer);
        pack_ = ResourceMgr::instance().loadPack("anims", false);

        Formats::SceneNodeDesc rig, body;
        rig.type = body.type = "Transform";
        rig.name = "rig";
        rig.animName = "wave";
        body.name = "body";
        body.animObject = "bodyObject";
        rig.children = {body};
        std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, rig); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        // root takes on the rig record itself, so the animation is found on root, with body below
        // it.
        root->loadScene(in, Entity::Fresh, Base::Name());
    }

    PackFolder folder_;
    RCRef<ResPack> pack_;
    RCRef<Node::Transform> root = make("root");
};

}  // namespace

TEST_F(AnimationNode, ANodePullsItsObjectsTransformAndVisibility) {
    ASSERT_TRUE(root->getAnim() && root->getAnim()->animation);
    IAnim& animation = *root->getAnim()->animation;
    int32_t position = 0;
    RCRef<ITransform> found = root->findNextByName(position, "body", -1);
    ASSERT_TRUE(found);
    auto& body = dynamic_cast<Node::Transform&>(*found);

    // At 0 s visibility is 0.49 and the node is hidden; one second later it is exactly 0.5 and the
    // node shows. By then translateY is halfway from 0 to 4, which gives 2.
    animation.play("up");
    animation.evaluate();
    root->execute();
    EXPECT_FALSE(body.isVisible());

    animation.advance(1.0f);
    animation.evaluate();
    root->execute();
    EXPECT_TRUE(body.isVisible());
    const ::Transform pulled = body.getTransform(Node::SpaceLocal);
    const ::Transform expected = animation.getObjectTransform(0);
    // Compared byte for byte, since the node should hold a copy of the object's transform and not
    // a recomputed one.
    EXPECT_EQ(std::memcmp(&pulled, &expected, sizeof(::Transform)), 0);
    EXPECT_FLOAT_EQ(pulled.translation.y, 2.0f);
}

/*
 * Loads a sound node from an encoded scene record and follows its OpenAL source as the node is
 * updated, moved and disabled. The fixture writes the sound and installs a new entity manager
 * before it spawns the root, then loads the record through the root, which makes the speaker child
 * 0. The test drives the root and reads the results back from the source.
 */
#include "core/entity/EntityMng.h"
#include "formats/SceneRecordWriter.h"
#include "scene/SoundNode.h"
#include "sound/SoundTestSupport.h"
#include "support/EncodedBytes.h"

namespace {

using Base::RCRef;

// A sound system on OpenAL's null output, and a node tree "speakers" holding the sound node
// "speaker" of the sound "horn".
class SoundNodeTest : public SoundTesting::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        writeSound("horn");
        EntityMng::setInstance(RCRef<EntityMng>(new EntityMng));
        handle = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
        root = Base::dynamicRefCast<Node::Transform>(handle->getEntity());
        Formats::SceneNodeDesc speakers{.name = "speakers"};
        speakers.children = {{.type = "Sound", .name = "speaker",
                              .payload = Formats::SceneSoundDesc{"horn"}}};
        std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, speakers); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        root->loadScene(in, Entity::Fresh, Base::Name());
        speaker = Base::dynamicRefCast<Node::Sound>(root->getChild(0));
    }
    void TearDown() override {
        // References go from the child up to the handle while the manager is still installed, and
        // the sound system is torn down last.
        speaker.reset();
        root.reset();
        handle.reset();
        EntityMng::setInstance(nullptr);
        SoundTest::TearDown();
    }

    RCRef<HEntity> handle;
    RCRef<Node::Transform> root;
    RCRef<Node::Sound> speaker;
};

}  // namespace

TEST_F(SoundNodeTest, PlaysWhileItRunsAtTheWorldPositionItHadAtItsLastRealize) {
    // The cast in SetUp gives null for a child of another type, so this stops the test before the
    // pointer is used.
    ASSERT_TRUE(speaker);
    ASSERT_TRUE(speaker->getSound());
    Sound::SoundSource& source = *system->findSource("horn");
    EXPECT_NE(SoundTesting::sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);

    root->update(Entity::Fresh);  // starts the speaker
    EXPECT_EQ(SoundTesting::sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);

    // The record gives the speaker no offset, so the root's position is also the speaker's world
    // position.
    root->setPosition({3, 4, 5}, Node::SpaceLocal);
    root->realize();
    // OpenAL gets x negated.
    EXPECT_EQ(SoundTesting::sourceVector(source, AL_POSITION), (std::array<ALfloat, 3>{-3, 4, 5}));

    speaker->disable();
    EXPECT_EQ(SoundTesting::sourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
}

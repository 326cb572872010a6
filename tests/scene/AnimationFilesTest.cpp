/*
 * Sends sample animation objects and clips through their encoders and back through the readers,
 * then loads both encodings from a pack. The two read helpers parse bytes under a fixed path,
 * which the error test looks for in the message. Damaged inputs are valid bytes cut short or
 * patched at offsets worked out from the layout, so a change to the format or to the sample
 * objects moves those offsets. The pack fixture writes its pack, requests it and waits for the
 * callback before a test body runs.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Streams.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "formats/AnimationWriter.h"
#include "formats/BytesOut.h"
#include "scene/ANIMATION.h"
#include "scene/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>

namespace {

using Formats::Bytes;

// Keys are written {value, time}, so the first translateX key is 2.0 at 0.5 s. The hand's curve
// has no keys, which makes the round trip cover an empty curve.
std::vector<IJoint> skeletonWithCurves() {
    std::vector<IJoint> objects = smallSkeleton();
    objects[0].reference.translation = {1, 2, 3};
    objects[0].reference.flags = Transform::Translated;
    objects[0].curves = {{"translateX", {{2.0f, 0.5f}, {4.0f, 1.5f}}}, {"visibility", {{1, 0}}}};
    objects[2].curves = {{"translateX", {}}};
    return objects;
}

Clips sampleClips() {
    IAnim::TimeEvent step{1.0f, "step", {Base::intValue(3), Base::stringValue("left")}};
    Clips clips{{"walk", clipOf(0, 2, {step})},
                {"idle", clipOf(2, 3)}};
    clips["walk"].attributes = {{"speed", 1.5f}};
    return clips;
}

JointDefinitions readObjects(const Bytes& bytes) {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    return readAnimationObjects(in, "ani\\walk.an");
}

Clips readClips(const Bytes& bytes) {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    return readAnimationClips(in, "bin\\ani\\walk.bin");
}

TEST(AnimationFiles, AKeyIsStoredTimeFirst) {
    std::vector<IJoint> objects(1);
    objects[0].name = "a";
    objects[0].curves = {{"c", {{2.0f, 0.5f}}}};
    Bytes bytes = Formats::encodeAnimationObjects(objects);
    // names (4 + 2 x 9), object count, name id, transform, curve count, curve name id, key count
    const size_t key = 4 + 2 * 9 + 4 + 4 + 52 + 4 + 4 + 4;
    // The offset comes to 94 and the whole file to 106 bytes: the key takes 8, and the last 4 hold
    // the object's parent, which is stored after its curves.
    ASSERT_EQ(bytes.size(), key + 8 + 4);
    float time, value;
    std::memcpy(&time, &bytes[key], 4);
    std::memcpy(&value, &bytes[key + 4], 4);
    EXPECT_EQ(time, 0.5f);
    EXPECT_EQ(value, 2.0f);
}

TEST(AnimationFiles, ObjectsAndClipsComeBackAsWritten) {
    std::vector<IJoint> objects = skeletonWithCurves();
    JointDefinitions read = readObjects(Formats::encodeAnimationObjects(objects));
    ASSERT_EQ(read.size(), objects.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->name, objects[i].name);
        EXPECT_EQ(read[i]->parent, objects[i].parent);
        ASSERT_EQ(read[i]->curves.size(), objects[i].curves.size());
        for (size_t c = 0; c < objects[i].curves.size(); ++c) {
            EXPECT_EQ(read[i]->curves[c].name, objects[i].curves[c].name);
            ASSERT_EQ(read[i]->curves[c].keys.size(), objects[i].curves[c].keys.size());
            for (size_t k = 0; k < objects[i].curves[c].keys.size(); ++k) {
                EXPECT_EQ(read[i]->curves[c].keys[k].time, objects[i].curves[c].keys[k].time);
                EXPECT_EQ(read[i]->curves[c].keys[k].value, objects[i].curves[c].keys[k].value);
            }
        }
    }
    EXPECT_EQ(read[0]->reference.translation.z, 3.0f);
    EXPECT_EQ(read[0]->reference.flags, uint32_t(Transform::Translated));

    Clips clips = readClips(Formats::encodeAnimationClips(sampleClips()));
    ASSERT_EQ(clips.size(), 2u);
    const IAnim::Clip& walk = clips.at("walk");
    EXPECT_EQ(walk.end, 2.0f);
    EXPECT_EQ(walk.attributes.at("speed"), 1.5f);
    ASSERT_EQ(walk.events.size(), 1u);
    EXPECT_EQ(walk.events[0].time, 1.0f);
    EXPECT_EQ(walk.events[0].name, "step");
    ASSERT_EQ(walk.events[0].values.size(), 2u);
    EXPECT_TRUE(walk.events[0].values[1].equals(Base::stringValue("left")));
    EXPECT_EQ(clips.at("idle").start, 2.0f);
}

// The bytes are written by hand because a Clips map cannot hold the same name twice. Each record
// is a name, a start, an end and two zero counts for empty attributes and events; the later end of
// 5.0 must win over 1.0.
TEST(AnimationFiles, ARepeatedClipNameReplacesTheEarlierClip) {
    Bytes bytes;
    Formats::BytesOut out(bytes);
    writeUInt32(out, 2);
    for (float end : {1.0f, 5.0f}) {
        writeString(out, "c");
        writeFloat(out, 0);
        writeFloat(out, end);
        writeUInt32(out, 0);
        writeUInt32(out, 0);
    }
    EXPECT_EQ(readClips(bytes).at("c").end, 5.0f);
}

TEST(AnimationFiles, ABadFileIsAnErrorNamingIt) {
    Bytes objects = Formats::encodeAnimationObjects(skeletonWithCurves());
    Bytes clips = Formats::encodeAnimationClips(sampleClips());
    // Takes the bytes by value, so each patched input starts from an intact copy and differs in
    // one four-byte field.
    auto patched = [](Bytes bytes, size_t at, uint32_t value) {
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    // Offsets into the objects file: the names table's count, then object 0's curve count.
    size_t namesEnd = 4;
    // Each name is stored once, in order of first use, though translateX occurs on two objects. It
    // takes a four-byte length, its characters and four more bytes, so the table ends at 86.
    for (const char* name : {"root", "translateX", "visibility", "arm", "hand", "leg"})
        namesEnd += 4 + std::strlen(name) + 4;
    // This puts the first curve count at 146 and the first key count at 154. The parent follows at
    // 190, past two translateX keys and one visibility key.
    const size_t firstCurveCount = namesEnd + 4 + 4 + 52;
    const size_t firstKeyCount = firstCurveCount + 4 + 4;
    const size_t firstParent = firstCurveCount + 4 + (8 + 16) + (8 + 8);
    // A key count of 0x10000000 would need 2^31 bytes at 8 per key, one more than an int32_t can
    // hold. Parent 0 makes the root its own parent. Time 3.0 replaces the first key's 0.5 and so
    // lies after the second key's 1.5.
    std::vector<std::pair<const char*, Bytes>> badObjects = {
        {"empty", {}},
        {"cut in a name", Bytes(objects.begin(), objects.begin() + 10)},
        {"cut at the end", Bytes(objects.begin(), objects.end() - 1)},
        {"huge name count", patched(objects, 0, 0x7fffffff)},
        {"huge key count", patched(objects, firstKeyCount, 0x10000000)},
        {"huge curve count", patched(objects, firstCurveCount, 0xffffffff)},
        {"parent of the root", patched(objects, firstParent, 0)},
        {"keys out of order", patched(objects, firstKeyCount + 4, 0x40400000)},  // time 3.0
    };
    // Reading without an exception is the failure here, and an exception of another type would
    // escape the catch and fail the test too.
    for (const auto& [what, bytes] : badObjects) {
        try {
            readObjects(bytes);
            ADD_FAILURE() << what;
        } catch (const Base::Errors::Unknown& error) {
            EXPECT_NE(std::string(error.what()).find("ani\\walk.an"), std::string::npos) << what;
        }
    }
    std::vector<std::pair<const char*, Bytes>> badClips = {
        {"empty", {}},
        {"cut", Bytes(clips.begin(), clips.end() - 3)},
        {"huge clip count", patched(clips, 0, 0x01000000)},
    };
    for (const auto& [what, bytes] : badClips) {
        try {
            readClips(bytes);
            ADD_FAILURE() << what;
        } catch (const Base::Errors::Unknown& error) {
            EXPECT_NE(std::string(error.what()).find("bin\\ani\\walk.bin"), std::string::npos)
                << what;
        }
    }
}

// Each input breaks one rule, so each throw has a single cause: a clip name of 256 characters, an
// event name of 300, or an event value that holds an object.
TEST(AnimationFiles, TheWriterRefusesLongTextsAndObjectValues) {
    Clips longName{{std::string(256, 'x'), clipOf(0, 1)}};
    EXPECT_THROW(Formats::encodeAnimationClips(longName), Base::Errors::Unknown);
    Clips longEvent{{"c", clipOf(0, 1, {{0.5f, std::string(300, 'e'), {}}})}};
    EXPECT_THROW(Formats::encodeAnimationClips(longEvent), Base::Errors::Unknown);
    Base::Variant object;
    object.setObject(Base::RCRef<>(new ResAnimR(nullptr)));
    Clips withObject{{"c", clipOf(0, 1, {{0.5f, "e", {object}}})}};
    EXPECT_THROW(Formats::encodeAnimationClips(withObject), Base::Errors::Unknown);
}

// Both files in a pack entry {9, name}, read on the loader thread.
class AnimationPack : public testing::Test {
protected:
    AnimationPack() {
        Formats::PackWriter writer;
        writer.addEntry({Base::intValue(resAnimation), Base::stringValue("walk")},
                        {Formats::encodeAnimationObjects(skeletonWithCurves()),
                         Formats::encodeAnimationClips(sampleClips())});
        folder.writePack("anims", writer);
        std::promise<Base::RCRef<ResPack>> loaded;
        ResourceMgr::instance().requestPack(
            "anims",
            [&](const std::string&, void*, const Base::RCRef<ResPack>& pack) {
                loaded.set_value(pack);
            },
            nullptr, false);
        // Blocks until the callback has delivered the pack, so getAnim in a test finds it loaded.
        pack = loaded.get_future().get();
    }

    PackFolder folder;
    Base::RCRef<ResPack> pack;
};

TEST_F(AnimationPack, CopiesShareTheDefinitionsButNotThePlayersOrListeners) {
    Base::RCRef<ResAnimR> first = ResourceMgr::instance().getAnim("walk");
    Base::RCRef<ResAnimR> second = ResourceMgr::instance().getAnim("walk");
    ASSERT_TRUE(first && second);
    auto& a = static_cast<ANIMATION&>(*first->animation);
    auto& b = static_cast<ANIMATION&>(*second->animation);
    EXPECT_EQ(a.definitions()[2].get(), b.definitions()[2].get());
    EXPECT_EQ(a.findObject("hand"), 2);

    Base::RCRef<TimeEventRecorder> heardA(new TimeEventRecorder), heardB(new TimeEventRecorder);
    heardA->listenTo(a);
    heardB->listenTo(b);
    // Only the first copy plays. Its step from 0 to 1.5 s crosses the event at 1.0 and ends on the
    // key with value 4. The second copy has no player, so evaluating it gives a translation of 0,
    // not the reference pose's 1.
    a.play("walk");
    a.advance(1.5f);
    a.evaluate();
    b.evaluate();
    IAnim::Players players;
    b.getPlayers(players);
    EXPECT_TRUE(players.empty());
    EXPECT_EQ(heardA->heard, std::vector<std::string>{"step"});
    EXPECT_TRUE(heardB->heard.empty());
    EXPECT_FLOAT_EQ(a.getObjectTransform(0).translation.x, 4.0f);
    EXPECT_EQ(b.getObjectTransform(0).translation.x, 0.0f);
}

}  // namespace

/*
 * Writes two sample animations into a pack on disk, loads that pack through the resource manager
 * and plays them, so a clip or event lost on the way shows up here. The fixture does the writing
 * and loading before a test body runs, and the body then asks the manager for an animation by
 * name. One test follows a time event from the intro to a recorder, the other measures how far the
 * running figure travels.
 */
#include "builder/SampleAnimations.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "scene/ANIMATION.h"
#include "scene/AnimationTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Both sample animations read back from a pack as the contexts carry them.
class SampleAnimations : public testing::Test {
protected:
    SampleAnimations() {
        Formats::PackWriter writer;
        Builder::addGarageCameraAnimation(writer);
        Builder::addPedestrianAnimation(writer);
        folder_.writePack("animations", writer);
        pack_ = ResourceMgr::instance().loadPack("animations", false);
    }

    // The reference points into the resource, so the caller keeps its RCRef for as long as it uses
    // the animation.
    static IAnim& animation(const Base::RCRef<ResAnimR>& resource) {
        EXPECT_TRUE(resource && resource->animation);
        return *resource->animation;
    }

private:
    // Declared before pack_ and therefore destroyed after it: the pack is released while its
    // folder still exists.
    PackFolder folder_;
    Base::RCRef<ResPack> pack_;
};

TEST_F(SampleAnimations, CrossingTheIntrosEventDeliversOneTimeEvent) {
    Base::RCRef<ResAnimR> resource = ResourceMgr::instance().getAnim("garageCamera");
    IAnim& camera = animation(resource);
    EXPECT_EQ(camera.findObject("camera"), 0);
    Base::RCRef<TimeEventRecorder> recorder(new TimeEventRecorder);
    recorder->listenTo(camera);
    camera.play("intro");
    bool found = false;
    const IAnim::Clip& intro = camera.getClip("intro", found);
    ASSERT_TRUE(found);
    ASSERT_EQ(intro.events.size(), 1u);
    EXPECT_GT(intro.events[0].time, intro.end - 0.5f);
    // Each step starts before end - 0.05, so the steps add up to less than the clip's length and
    // the event cannot be heard again from a second pass.
    for (float t = intro.start; t < intro.end - 0.05f; t += 0.05f) camera.advance(0.05f);
    EXPECT_EQ(recorder->heard.size(), 1u);
    for (const char* clip : {"around", "showChar", "charSel"}) {
        camera.getClip(clip, found);
        EXPECT_TRUE(found) << clip;
    }
    EXPECT_EQ(camera.getClip("showChar", found).events.size(), 1u);
}

TEST_F(SampleAnimations, ThePedestrianHasItsClipsAndRunsForward) {
    Base::RCRef<ResAnimR> resource = ResourceMgr::instance().getAnim("pedestrian");
    IAnim& pedestrian = animation(resource);
    EXPECT_EQ(pedestrian.getObjectCount(), 12);
    for (const char* clip :
         {"standing", "hitching", "run", "springBack", "death", "sitIn", "pay", "getOut"}) {
        bool found = false;
        const IAnim::Clip& range = pedestrian.getClip(clip, found);
        EXPECT_TRUE(found) << clip;
        EXPECT_LT(range.start, range.end) << clip;
    }
    // Forward is -z, the axis a pedestrian turns towards what it faces.
    pedestrian.play("run");
    pedestrian.evaluate();
    float before = pedestrian.getObjectTransform(0).translation.z;
    pedestrian.advance(0.5f);
    pedestrian.evaluate();
    EXPECT_LT(pedestrian.getObjectTransform(0).translation.z, before - 1.0f);
}

}  // namespace

/*
 * Steps players through short clips and checks their wrapped time, the events they fire, the
 * curves they sample and the transforms blended from them. In an animation, advance moves the
 * players and fires events, evaluate turns sampled channels into local transforms, and
 * updateMatrices chains those for skinning, so a pose is right only after calls in that order. A
 * player drives an object once it is bound to it or to an ancestor; play creates and binds in one
 * call. Curve keys are {value, time}.
 */
#include "core/base/RotationOrder.h"
#include "core/res/ResourceTypes.h"
#include "scene/ANIMATION.h"
#include "scene/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Curve curve(const std::string& name, std::vector<AnimKey> keys) { return {name, std::move(keys)}; }

IAnim::Clip stepClip() { return clipOf(0, 2, {{1.0f, "step", {}}}); }

// A clip 0..2 s with one event at 1.0 on the small skeleton.
class EventClip : public testing::Test {
protected:
    EventClip() : animation("walk", share(smallSkeleton()), {{"walk", stepClip()}}) {
        recorder->listenTo(animation);
        player = animation.createPlayer("walk", 0);
    }

    ANIMATION animation;
    Base::RCRef<TimeEventRecorder> recorder{new TimeEventRecorder};
    std::shared_ptr<IAnim::IPlayer> player;
};

TEST_F(EventClip, AdvanceWrapsAndFiresTheEventsItCrossesOnEveryLapBothWays) {
    struct Case {
        float from, dt, to;
        size_t fired;
    };
    // Times are in seconds on a clip of 2 s. From 0.9 a step of 2.2 reaches 3.1, which wraps to
    // 1.1 and passes the event at 1.0 and again at 3.0, hence two. A step that starts exactly on
    // the event, as 1.0 plus 0.5 does, must not fire it.
    for (Case c : {Case{0.5f, 0.7f, 1.2f, 1}, Case{1.5f, 1.0f, 0.5f, 0},
                   Case{0.9f, 2.2f, 1.1f, 2}, Case{1.5f, -1.0f, 0.5f, 1},
                   Case{0.5f, -1.0f, 1.5f, 0}, Case{1.0f, 0.5f, 1.5f, 0},
                   Case{0.0f, 0.0f, 0.0f, 0}}) {
        // Cleared before the jump, so the count would include events fired by setting the time.
        // The last case jumps from 1.5 back to 0 across the event and must hear nothing.
        recorder->heard.clear();
        player->setNormalizedTime(c.from / 2);
        player->advance(c.dt);
        EXPECT_NEAR(player->getNormalizedTime() * 2, c.to, 1e-5f) << c.from << " by " << c.dt;
        EXPECT_EQ(recorder->heard.size(), c.fired) << c.from << " by " << c.dt;
    }
}

TEST_F(EventClip, TheEventCarriesThePlayersClipAndObjectAndTheResourceAsSource) {
    Base::RCRef<ResAnimR> owner(new ResAnimR(nullptr));
    animation.setOwner(owner.get());
    player->bind("arm");
    std::string clip, object;
    const Base::Object* source = nullptr;
    recorder->onEvent = [&](IAnim::EventTime& event) {
        clip = event.clipName;
        object = event.objectName;
        // Kept as a plain pointer, since a counted reference would raise the count checked below.
        source = event.sender().get();
    };
    animation.advance(1.5f);
    EXPECT_EQ(clip, "walk");
    EXPECT_EQ(object, "arm");
    EXPECT_EQ(source, owner.get());
    EXPECT_EQ(owner->refCount(), 1);  // the event let go of its source
}

TEST_F(EventClip, AHandlerMayReplaceThePlayersWhileTheyAdvance) {
    // Only the second player, which starts at 0.5 s, crosses 1.0 in a step of 0.8, so this runs
    // once, in the middle of the advance. The player made here must stay at 0 and take no part in
    // that step.
    recorder->onEvent = [&](IAnim::EventTime&) { animation.play("walk"); };
    animation.createPlayer("walk", 0.25f);
    animation.advance(0.8f);
    IAnim::Players players;
    animation.getPlayers(players);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->getNormalizedTime(), 0.0f);
    EXPECT_EQ(players[0]->getObjectName(), "root");
}

TEST(AnimationPlayer, SetTimeWrapsIntoTheClip) {
    ANIMATION animation("a", share(smallSkeleton()), {{"c", clipOf(1, 3)}});
    auto player = animation.createPlayer("c", 0);
    // The clip runs from 1 to 3. Time 5 lies two whole lengths past the start and lands on 1,
    // while 0 lies one second before the start and wraps to 2.
    for (auto [set, expected] : {std::pair{5.0f, 1.0f}, {2.5f, 2.5f}, {0.0f, 2.0f}}) {
        player->setTime(set);
        EXPECT_FLOAT_EQ(1 + 2 * player->getNormalizedTime(), expected) << set;
    }
}

// Start and end are equal, so there is no length to wrap or normalize by, and the requested
// position of 0.5 becomes 0 too. The event sits exactly on that one instant and still must not
// fire.
TEST(AnimationPlayer, AnEmptyClipStaysAtItsStartAndFiresNothing) {
    ANIMATION animation("a", share(smallSkeleton()),
                        {{"c", clipOf(1, 1, {{1.0f, "never", {}}})}});
    Base::RCRef<TimeEventRecorder> recorder(new TimeEventRecorder);
    recorder->listenTo(animation);
    auto player = animation.createPlayer("c", 0.5f);
    animation.advance(3);
    animation.advance(-3);
    player->setTime(7);
    EXPECT_EQ(player->getNormalizedTime(), 0.0f);
    EXPECT_TRUE(recorder->heard.empty());
}

TEST(AnimationPlayer, AStepOverVeryManyLapsEndsInsideTheClip) {
    ANIMATION animation("a", share(smallSkeleton()),
                        {{"c", clipOf(0, 0.001f, {{0.0005f, "tick", {}}})}});
    Base::RCRef<TimeEventRecorder> recorder(new TimeEventRecorder);
    recorder->listenTo(animation);
    auto player = animation.createPlayer("c", 0.25f);
    // A step of 1000 s covers a million laps of this 1 ms clip, yet at most 1001 events may be
    // heard, so firing is capped. At 1e30 a float cannot resolve single laps, so just the range
    // and the cap are checked.
    for (float dt : {1000.0f, -1000.0f, 1e30f, -1e30f}) {
        recorder->heard.clear();
        player->advance(dt);
        EXPECT_GE(player->getNormalizedTime(), 0.0f) << dt;
        EXPECT_LE(player->getNormalizedTime(), 1.0f) << dt;
        if (std::abs(dt) < 1e4f) {
            EXPECT_GT(recorder->heard.size(), 0u) << dt;
        }
        EXPECT_LE(recorder->heard.size(), 1001u) << dt;
    }
}

TEST(AnimationPlayer, AnUnknownClipMakesNoPlayerAndIsNotFound) {
    ANIMATION animation("a", share(smallSkeleton()), {{"c", clipOf(0, 1)}});
    EXPECT_EQ(animation.createPlayer("missing", 0), nullptr);
    animation.play("missing");
    IAnim::Players players;
    animation.getPlayers(players);
    EXPECT_TRUE(players.empty());
    // Starts as true, so the check below passes only if getClip writes false.
    bool found = true;
    EXPECT_EQ(animation.getClip("missing", found).events.size(), 0u);
    EXPECT_FALSE(found);
    animation.getClip("c", found);
    EXPECT_TRUE(found);
}

TEST(AnimationCurve, InterpolatesBetweenKeysAndHoldsOutside) {
    Curve line = curve("x", {{1, 0}, {3, 1}});
    for (auto [t, expected] : {std::pair{0.5f, 2.0f}, {-1.0f, 1.0f}, {2.0f, 3.0f}, {1.0f, 3.0f}}) {
        int32_t segment = 0;
        EXPECT_FLOAT_EQ(line.evaluate(segment, t), expected) << t;
    }
    int32_t segment = 0;
    EXPECT_EQ(curve("one", {{7, 3}}).evaluate(segment, 0), 7.0f);
}

TEST(AnimationCurve, TheCachedSegmentGivesFreshResultsAfterABackwardJumpAndForwardPlay) {
    Curve steps = curve("x", {{0, 0}, {10, 1}, {20, 2}, {0, 3}, {5, 4}});
    // Carried from call to call, unlike the fresh index that starts at 0 for each time. The times
    // jump back from 3.5 to 0.25, stay within a segment and move ahead, and a stale index must not
    // change the result.
    int32_t cached = 0;
    for (float t : {3.5f, 0.25f, 0.5f, 1.5f, 2.25f, 2.5f, 3.9f, 1.0f}) {
        int32_t fresh = 0;
        EXPECT_FLOAT_EQ(steps.evaluate(cached, t), steps.evaluate(fresh, t)) << t;
    }
}

// Object "root" with the given curves and its child "child".
class Blending : public testing::Test {
protected:
    // Both clips play the same curves over different seconds, "a" from 0 to 1 and "b" from 2 to 3,
    // so two players can sample different values at once. The child's reference offset of 5 along
    // z enters the skinning matrix test.
    ANIMATION make(std::vector<Curve> rootCurves, std::vector<Curve> childCurves = {}) {
        std::vector<IJoint> objects(2);
        objects[0].name = "root";
        objects[0].curves = std::move(rootCurves);
        objects[1].name = "child";
        objects[1].parent = 0;
        objects[1].curves = std::move(childCurves);
        objects[1].reference.translation = {0, 0, 5};
        return ANIMATION("a", share(objects), {{"a", clipOf(0, 1)}, {"b", clipOf(2, 3)}});
    }
};

TEST_F(Blending, WeightsAverageThePlayersChannels) {
    // The first player samples 0 at 0.5 s and the second samples 4 at 2.5 s. With weights 1 and 3
    // the average is (0 x 1 + 4 x 3) / 4 = 3.
    ANIMATION animation = make({curve("translateX", {{0, 0}, {0, 1}, {4, 2}, {4, 3}})});
    auto a = animation.createPlayer("a", 0.5f);
    auto b = animation.createPlayer("b", 0.5f);
    a->bind("root");
    b->bind("root");
    b->setWeight(3);
    animation.evaluate();
    EXPECT_FLOAT_EQ(animation.getObjectTransform(0).translation.x, 3.0f);
}

TEST_F(Blending, ClipsWithoutScaleCurvesAndUnboundObjectsKeepUnitScale) {
    ANIMATION animation = make({curve("translateY", {{2, 0}})});
    auto a = animation.createPlayer("a", 0);
    a->bind("root");
    // A single player's weight divides out: 2 x 0.5 / 0.5 and 2 x 4 / 4 are both 2. A scale
    // channel without a curve has to count as 1, or the matrices would collapse.
    for (float weight : {0.5f, 4.0f}) {
        a->setWeight(weight);
        animation.evaluate();
        for (int32_t index : {0, 1}) {
            Transform local = animation.getObjectTransform(index);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(local.matrix.m[i][j], i == j ? 1 : 0);
        }
        EXPECT_FLOAT_EQ(animation.getObjectTransform(0).translation.y, 2.0f);
    }
}

TEST_F(Blending, LocalTransformsAreIdentityUntilTheFirstEvaluate) {
    ANIMATION animation = make({curve("translateY", {{2, 0}})});
    animation.play("a");
    Transform local = animation.getObjectTransform(0);
    EXPECT_EQ(local.translation.y, 0.0f);
    EXPECT_EQ(local.flags, 0u);
}

TEST_F(Blending, AParentsScaleIsDividedOutOfItsChildAndTheMatricesChainToTheRoot) {
    const float quarter = float(M_PI / 2);
    ANIMATION animation = make(
        {curve("scaleX", {{2, 0}}), curve("scaleY", {{2, 0}}), curve("translateX", {{1, 0}})},
        {curve("rotateZ", {{quarter, 0}}), curve("translateY", {{1, 0}})});
    animation.play("a");
    animation.evaluate();

    Transform child = animation.getObjectTransform(1);
    Matrix3 turn = eulerToQuat(RotationOrder::XYZ, 0, 0, quarter).toMatrix();
    // Column j of the child's turn is divided by the root's scale on that axis, so an entry of
    // size 1 in the first two columns becomes 0.5.
    const float parentScale[3] = {2, 2, 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(child.matrix.m[i][j], turn.m[i][j] / parentScale[j], 1e-6f) << i << j;
    // Bit 0x08 is set on the child but not on the root. It goes with dividing out the parent's
    // scale, and the test with a zero scale expects it clear.
    EXPECT_EQ(child.flags, 0x01u | 0x04u | 0x08u | 0x10u);
    EXPECT_EQ(animation.getObjectTransform(0).flags, 0x01u | 0x04u | 0x10u);

    Transform root = animation.getObjectTransform(0);
    animation.updateMatrices();
    // The child's matrix comes first and its parent's second. The reference transform goes in
    // front of both, so skinning applies it before the animated chain.
    Matrix4 chained = child.toMatrix4() * root.toMatrix4();
    Matrix4 reference = Transform{Matrix3{}, {0, 0, 5}, Transform::Translated}.toMatrix4();
    const std::vector<Matrix4>& skin = animation.getSkinMatrices();
    Matrix4 expected = reference * chained;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&skin[1].m[0][0])[i], (&expected.m[0][0])[i], 1e-5f) << i;
    // Asked again before the next update, the skinning matrices are not converted twice.
    EXPECT_NEAR(animation.getSkinMatrices()[1].m[3][2], expected.m[3][2], 1e-5f);
}

// Dividing by 0 would put infinities or NaNs into the child's matrix, so the division is skipped
// and flag 0x08 stays clear.
TEST_F(Blending, AParentScaleOfZeroIsNotDividedOut) {
    ANIMATION animation = make({curve("scaleX", {{0, 0}})});
    animation.play("a");
    animation.evaluate();
    Transform child = animation.getObjectTransform(1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(child.matrix.m[i][j]));
    EXPECT_EQ(child.flags & 0x08u, 0u);
}

TEST_F(Blending, ChannelValuesSumTheBoundPlayersAndAMissingChannelIsNotAnswered) {
    ANIMATION animation = make({}, {curve("visibility", {{1, 0}, {0, 1}, {0, 2}, {1, 3}})});
    float value = -7;
    EXPECT_TRUE(animation.getChannelValue(1, "visibility", value));
    EXPECT_EQ(value, 0.0f);  // nobody plays it yet
    // This player reaches the child through the root and samples 0.5 at 0.5 s; the next samples 1
    // at 3 s. The result is their sum, 1.5, not an average as for transforms, and no evaluate is
    // needed first.
    animation.createPlayer("a", 0.5f)->bind("root");
    animation.createPlayer("b", 1.0f)->bind("child");
    EXPECT_TRUE(animation.getChannelValue(1, "visibility", value));
    EXPECT_FLOAT_EQ(value, 1.5f);
    value = -7;
    EXPECT_FALSE(animation.getChannelValue(1, "colorR", value));
    EXPECT_FALSE(animation.getChannelValue(9, "visibility", value));
    EXPECT_EQ(value, -7.0f);
}

TEST(AnimationBinding, APlayerBindsTheSubtreeOnceAndUnbindsIt) {
    ANIMATION animation("a", share(smallSkeleton()), {{"c", clipOf(0, 1)}, {"d", clipOf(0, 1)}});
    auto player = animation.createPlayer("c", 0);
    // Binding a second time must not add the player again. Binding arm also takes in hand, but not
    // leg or root.
    player->bind("arm");
    player->bind("arm");
    animation.createPlayer("d", 0)->bind("root");
    auto playersOf = [&](const char* clip, const char* object) {
        IAnim::Players found;
        animation.findPlayers(clip, object, found);
        return found.size();
    };
    EXPECT_EQ(playersOf("c", "arm"), 1u);
    EXPECT_EQ(playersOf("c", "hand"), 1u);
    EXPECT_EQ(playersOf("c", "leg"), 0u);
    EXPECT_EQ(playersOf("c", "root"), 0u);
    EXPECT_EQ(playersOf("d", "leg"), 1u);
    player->unbind("arm");
    EXPECT_EQ(playersOf("c", "hand"), 0u);
    EXPECT_EQ(playersOf("d", "hand"), 1u);
    // An unknown object name binds nothing, rather than falling back to the root.
    animation.createPlayer("c", 0)->bind("nobody");
    EXPECT_EQ(playersOf("c", "root") + playersOf("c", "arm"), 0u);
}

TEST(AnimationBinding, PlayKeepsOnlyTheNewClipOnTheWholeTree) {
    ANIMATION animation("a", share(smallSkeleton()), {{"c", clipOf(0, 1)}, {"d", clipOf(0, 1)}});
    animation.play("c");
    animation.play("d");
    IAnim::Players players, onHand;
    animation.getPlayers(players);
    // Looks at the hand to see that the second play also removed the old player from objects below
    // the root.
    animation.findPlayers("c", "hand", onHand);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->getClipName(), "d");
    EXPECT_TRUE(onHand.empty());
    animation.findPlayers("d", "hand", onHand);
    EXPECT_EQ(onHand.size(), 1u);
}

TEST(AnimationObjects, FindObjectGivesTheFirstOfARepeatedNameAndMinusOneForNone) {
    std::vector<IJoint> objects = smallSkeleton();
    // Gives leg, at index 3, the name already held by index 1, so the lower index must win.
    objects[3].name = "arm";
    ANIMATION animation("a", share(objects), {});
    EXPECT_EQ(animation.findObject("arm"), 1);
    EXPECT_EQ(animation.findObject("tail"), -1);
    EXPECT_EQ(animation.getObjectCount(), 4);
    EXPECT_EQ(animation.getObjectParent(2), 1);
    EXPECT_EQ(animation.getObjectName(2), "hand");
}

}  // namespace

#include "core/res/ResourceTypes.h"
#include "game/AnimatedObject.h"
#include "scene/ANIMATION.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

// Clips of a set length whose root walks along its x at a set speed, wrapping back to 0 after
// a set distance, as a looped walk does.
class WalkingAnimation : public ANIMATION {
public:
    // An unknown name still gets a clip, the walk, as a reference has to refer to something; found
    // tells the difference.
    const Clip& getClip(const std::string& name, bool& found) const override {
        found = name == "walk" || name == "wave";
        return name == "wave" ? wave : walk;
    }
    void play(const std::string& clip) override {
        playing = clip;
        time = 0;
        ++starts;
    }
    void advance(float dt) override {
        time += dt;
        ++advances;
    }
    // Works out the root from the time alone, so a root set from outside lasts until the next
    // call. At time 1.5 with the wrap at 1.45 the root stands at 0.05.
    void evaluate() override { root.translation = {std::fmod(time * speed, wrap), 0, 0}; }
    ::Transform getObjectTransform(int32_t) override { return root; }
    void setObjectTransform(int32_t, const ::Transform& transform) override { root = transform; }
    void updateMatrices() override {}

    Clip walk{0, 2, {}, {}};
    Clip wave{0, 1, {}, {}};
    std::string playing;
    float time = 0;
    float speed = 1;
    float wrap = 1.45f;
    int32_t starts = 0;
    int32_t advances = 0;
    ::Transform root;
};

class AnimatedObjectTest : public testing::Test {
protected:
    AnimatedObjectTest() {
        object->animPlayer = new ResAnimR(animation);
        object->snapEvery = 0;
        object->step = 0.1f;
        object->setLod(0);
    }

    // Declared before the object, so it exists when the constructor hands it over.
    std::shared_ptr<WalkingAnimation> animation = std::make_shared<WalkingAnimation>();
    Base::RCRef<AnimatedObject> object = new AnimatedObject;
};

TEST_F(AnimatedObjectTest, PlayingTheClipThatPlaysDoesNotRestartIt) {
    object->playAnimation("walk", false, 0, false);
    object->execute();
    // Asks for the same clip with other arguments; they are ignored, so it stays a looping clip.
    // The elapsed 0.2 is one step from the first play and one from execute.
    object->playAnimation("walk", true, 3, false);
    EXPECT_EQ(animation->starts, 1);
    EXPECT_FLOAT_EQ(object->elapsed, 0.2f);
    EXPECT_FALSE(object->oneShot);
}

TEST_F(AnimatedObjectTest, AOneShotClipFinishesAfterItsLength) {
    object->step = 0.4f;
    // The clip is 1 long and starting it takes the first step: 0.4 now, 0.8 after one execute, 1.2
    // after the next, which finishes it.
    object->playAnimation("wave", true, 0, false);
    object->execute();
    EXPECT_FALSE(object->finished);
    object->execute();
    EXPECT_TRUE(object->finished);
    const int32_t advances = animation->advances;
    object->execute();
    EXPECT_EQ(animation->advances, advances);
}

TEST_F(AnimatedObjectTest, RootMotionCarriesTheObjectAlongItsRowsAndSkipsTheWrap) {
    // Turned a quarter about y: the clip's x is the world's -z.
    ::Transform turned;
    turned.setRotationY(std::numbers::pi_v<float> / 2);
    turned.translation = {5, 0, 5};
    turned.flags |= ::Transform::Translated;
    object->setTransform(turned);
    // Row 0 of the matrix is the object's own x axis in the world, the way the root walks.
    const Vector3 along = turned.matrix.row(0);
    // The root at 0.1 m, then at 1.4 m.
    object->playAnimation("walk", false, 0, true);
    // Starting the clip took the root to 0.1, and thirteen more steps of 0.1 take it to 1.4.
    for (int i = 0; i < 13; ++i) object->execute();
    Vector3 moved = object->transform.translation - turned.translation;
    EXPECT_NEAR(moved.dot(along), 1.4f, 1e-4f);
    EXPECT_NEAR(std::fabs(moved.y), 0, 1e-6f);
    EXPECT_FLOAT_EQ(animation->root.translation.x, 0) << "the model stays on the object";

    object->execute();  // the root wraps from 1.4 m back to 0.05 m: no step back
    moved = object->transform.translation - turned.translation;
    EXPECT_NEAR(moved.dot(along), 1.4f, 1e-4f);
    object->execute();  // then on from there, to 0.15 m
    moved = object->transform.translation - turned.translation;
    EXPECT_NEAR(moved.dot(along), 1.5f, 1e-4f);
}

TEST_F(AnimatedObjectTest, NothingAdvancesAwayFromTheHighDetailLevel) {
    // Set before the clip starts, so that the step taken on starting is held back as well. The
    // object's own elapsed time still runs to 0.2.
    object->setLod(1);
    object->playAnimation("walk", false, 0, true);
    object->updateAnimation();
    EXPECT_EQ(animation->advances, 0);
    EXPECT_TRUE(object->culled);
    EXPECT_FLOAT_EQ(object->elapsed, 0.2f);
}

TEST_F(AnimatedObjectTest, AtStepZeroAPlainObjectStandsStill) {
    EXPECT_FLOAT_EQ(AnimatedObject().step, 0);
}

}  // namespace

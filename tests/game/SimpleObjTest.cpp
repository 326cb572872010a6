/*
 * Places, snaps, turns and enables SimpleObj instances and checks the transforms, flags and node
 * that result. setTransform places an object and snaps it to the ground at once, while execute()
 * retries a miss over later frames. One test destroys the physics world first, to see snapping
 * refuse and leave the placement alone.
 */
#include "game/SimpleObj.h"
#include "game/WorldObjectsTestSupport.h"
#include "physics/SnapToGround.h"

#include <gtest/gtest.h>

#include <cmath>

BASE_REGISTER_CLASS(WorldObjectTestBox, "WorldObjectTestBox", Node::Transform)

namespace {

using SimpleObjTest = WorldObjectsTest;

TEST_F(SimpleObjTest, PlacementDropsOntoTheGroundOnlyWithinTheCast) {
    struct Case {
        float height;
        float expected;
    };
    // The cast runs from 100 m above the object to 110 m below it.
    for (const Case& c : {Case{50, 0.001f}, Case{150, 150}, Case{-5, 0.001f}}) {
        Base::RCRef<SimpleObj> object = make("SimpleObj");
        object->setTransform(placedAt({3, c.height, -4}));
        // At 150 m the cast ends at 40 m, still above the ground, so the height stays; at -5 m it
        // starts at 95 m and lifts the object.
        EXPECT_NEAR(object->transform.translation.y, c.expected, 1e-4f) << "from " << c.height;
        EXPECT_FLOAT_EQ(object->transform.translation.x, 3);
        EXPECT_FLOAT_EQ(object->transform.translation.z, -4);
        EXPECT_NEAR(object->node()->getTransform(Node::SpaceLocal).translation.y, c.expected,
                    1e-4f);
    }
}

TEST_F(SimpleObjTest, WithoutAPhysicsWorldNothingIsSnapped) {
    world->destroy();
    ::Transform placement = placedAt({0, 50, 0});
    EXPECT_FALSE(snapToGround(placement));
    EXPECT_FLOAT_EQ(placement.translation.y, 50);
}

TEST_F(SimpleObjTest, SnappingEveryThirdFrameRisesAMetrePerMissUntilItHits) {
    Base::RCRef<SimpleObj> object = make("SimpleObj");
    object->snapEvery = 0;
    object->setTransform(placedAt({0, -101.5f, 0}));
    object->snapEvery = 3;
    // The cast starts 100 m above the object: at -1.5 m, then at -0.5 m, both under the ground, so
    // frames 3 and 6 miss and add a metre. From -99.5 m it starts at 0.5 m, and frame 9 hits.
    const float expected[] = {-101.5f, -101.5f, -100.5f, -100.5f, -100.5f, -99.5f,
                              -99.5f,  -99.5f,  1.001f,  1.001f,  1.001f,  1.001f};
    for (float height : expected) {
        object->execute();
        EXPECT_NEAR(object->transform.translation.y, height, 1e-4f)
            << "frame " << object->frameCount;
    }
    EXPECT_EQ(object->snapEvery, SimpleObj::snappedForGood);
    EXPECT_NEAR(object->spawnTransform.translation.y, 1.001f, 1e-4f);
}

TEST_F(SimpleObjTest, DetailLevelsShowAndHideTheModel) {
    Base::RCRef<SimpleObj> object = make("SimpleObj");
    object->setLod(1);
    EXPECT_TRUE(object->shown);
    object->setLod(1);
    EXPECT_TRUE(object->shown);
    object->setLod(2);
    EXPECT_FALSE(object->shown);
    object->setLod(0);
    EXPECT_TRUE(object->shown);
    EXPECT_EQ(object->curNode, object->hiNode);
}

TEST_F(SimpleObjTest, FacingAPointTurnsMinusZTowardsIt) {
    Base::RCRef<SimpleObj> object = make("SimpleObj");
    object->setTransform(placedAt({1, 0, 1}));
    object->faceTowards({4, 7, 5});
    // Row 2 is the Z axis. From (1, 1) to (4, 5) is (3, 4), 5 long, hence 0.6 and 0.8; the
    // target's height of 7 must not tilt the object.
    const Vector3 forward = -object->transform.matrix.row(2);
    EXPECT_NEAR(forward.x, 0.6f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.8f, 1e-5f);
    EXPECT_NEAR(object->transform.translation.x, 1, 1e-6f);
}

TEST_F(SimpleObjTest, EnablingMeasuresTheRadiusOnce) {
    Base::RCRef<SimpleObj> object = make("SimpleObj");
    object->enable();
    object->enable();
    EXPECT_FLOAT_EQ(object->radius, 0.5f);
    object->disable();
    EXPECT_FALSE(object->enabled);
}

}  // namespace

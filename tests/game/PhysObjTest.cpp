/*
 * Checks when a crate's physics body takes part in collision and how body, model and spawn place
 * stay in step. Each test places the player's car, or leaves it out, then makes crates that are
 * already updated and enabled, and steps them with execute.
 */
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "game/PhysObj.h"
#include "game/WorldObjectsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Crates of 20 kg, near or far from a stand-in player's car that is a bare scene root.
class PhysObjTest : public WorldObjectsTest {
protected:
    ~PhysObjTest() override {
        // The crates are released while the shared state still holds the car.
        crates.clear();
        CarSharedState::reset();
    }

    void placeCar(const Vector3& at) {
        Base::RCRef<Car> car = new Car;
        car->scene = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
        handles.push_back(car->scene);
        car->root()->setTransform(placedAt(at), Node::SpaceLocal);
        CarSharedState::instance().playerCar = car;
    }

    Base::RCRef<PhysObj> crate(const Vector3& at, const char* model = "WorldObjectTestBox") {
        Base::RCRef<PhysObj> object = make<PhysObj>("PhysObj", model, {20});
        object->setTransform(placedAt(at));
        // resetToSpawn returns the crate here, so it is recorded once the crate stands in its
        // place.
        object->spawnTransform = object->transform;
        object->update(Entity::Fresh);
        object->enable();
        crates.push_back(object);
        return object;
    }

    std::vector<Base::RCRef<PhysObj>> crates;
};

TEST_F(PhysObjTest, TheBoxCollidesOnlyWithin100MetresOfThePlayersCar) {
    placeCar({0, 0, 0});
    // One distance on each side of the limit: 90 m must be active and 150 m not.
    for (float distance : {90.0f, 150.0f}) {
        Base::RCRef<PhysObj> object = crate({distance, 0.5f, 0});
        object->execute();
        EXPECT_EQ(object->physActive, distance < 100) << distance << " m";
        EXPECT_FLOAT_EQ(object->mass, 20);
    }
}

TEST_F(PhysObjTest, WithoutACarTheBoxStaysOutOfCollision) {
    Base::RCRef<PhysObj> object = crate({0, 0.5f, 0});
    object->execute();
    // The body is still created; only its part in collision depends on the car.
    EXPECT_TRUE(object->physCreated);
    EXPECT_FALSE(object->physActive);
}

TEST_F(PhysObjTest, TheBodyRestsDisabledUntilHitAndTheModelFollowsIt) {
    placeCar({10, 0, 0});
    Base::RCRef<PhysObj> object = crate({0, 0.5f, 0});
    EXPECT_EQ(dBodyIsEnabled(object->body.body), 0);
    EXPECT_FLOAT_EQ(object->shape->extents.halfExtents.x, 0.5f);
    EXPECT_FLOAT_EQ(object->body.getPose().position.y, 0.5f);

    // Moving the body directly stands in for a hit; execute then carries its pose to the model and
    // to physTransform.
    dBodySetPosition(object->body.body, 4, 0.5f, -2);
    object->execute();
    const Vector3 shown = object->node()->getTransform(Node::SpaceLocal).translation;
    EXPECT_FLOAT_EQ(shown.x, 4);
    EXPECT_FLOAT_EQ(shown.z, -2);
    EXPECT_FLOAT_EQ(object->physTransform.translation.x, 4);

    // The body and the model both return at once, with no execute in between.
    object->resetToSpawn();
    EXPECT_FLOAT_EQ(object->body.getPose().position.x, 0);
    EXPECT_FLOAT_EQ(object->body.getPose().position.z, 0);
    EXPECT_FLOAT_EQ(object->node()->getTransform(Node::SpaceLocal).translation.x, 0);
}

TEST_F(PhysObjTest, AModelWithoutBoundsGetsATenCentimetreBox) {
    Base::RCRef<PhysObj> object = crate({0, 0.5f, 0}, "Transform");
    // These are half extents, so the box is 0.2 m across.
    EXPECT_FLOAT_EQ(object->shape->extents.halfExtents.x, 0.1f);
    EXPECT_FLOAT_EQ(object->shape->extents.halfExtents.y, 0.1f);
}

}  // namespace

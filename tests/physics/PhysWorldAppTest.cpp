#include "app/Application.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "physics/PhysWorld.h"
#include "support/FakeInputDevice.h"
#include "support/ResourceFolder.h"

#include <gtest/gtest.h>

TEST(PhysWorldAppTest, ALiveWorldFollowsTheApplicationsFrames) {
    FakeInputDevice input;
    ResourceFolder resources;
    Application application(nullptr, &input);
    application.update(0.01f);  // the game's start-up, which starts the entities afresh
    Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name("PhysWorld"), nullptr, 3);
    // Held here: the handle lets go of the entity when it is deactivated.
    Base::RCRef<PhysWorld> world(static_cast<PhysWorld*>(handle->entity()));
    EXPECT_EQ(PhysWorld::instance(), world);

    application.update(0.25f);
    application.update(0.5f);
    EXPECT_DOUBLE_EQ(world->frameTime(), 0.75);

    handle->setWanted(false);
    handle->setActive(0);
    application.update(0.5f);
    EXPECT_FALSE(PhysWorld::instance());
    EXPECT_DOUBLE_EQ(world->frameTime(), 0.75);
    application.terminate();
}

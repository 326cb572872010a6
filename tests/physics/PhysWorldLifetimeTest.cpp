/*
 * Checks that firing events and destroying a world leaves only the caller's reference to it.
 */
#include "physics/PhysWorld.h"

#include <gtest/gtest.h>

TEST(PhysWorldLifetime, ADestroyedWorldGoesWithItsLastReferenceAfterFiringItsEvents) {
    Base::RCRef<PhysWorld> world(new PhysWorld);
    world->create();
    world->advance(0.1f);
    world->destroy();
    EXPECT_EQ(world->refCount(), 1);
}

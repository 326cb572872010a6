/*
 * Finds the level's start by treating the entity "level1\city" as a transform node and searching
 * it for "start"; no entity manager, handle or transform node gives null.
 */
#include "car/CarLevelStart.h"

#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"

// Searches the city scene until the level entity answers "findLocator".
Base::RCRef<Node::ITransform> findLevelStart() {
    EntityMng* entities = EntityMng::instance();
    const Base::RCRef<HEntity> handle = entities ? entities->find(Base::Name("level1\\city")) : nullptr;
    const auto city =
        handle ? Base::dynamicRefCast<Node::ITransform>(handle->getEntity()) : nullptr;
    int32_t position = 0;
    return city ? city->findNextByName(position, "start", -1) : nullptr;
}

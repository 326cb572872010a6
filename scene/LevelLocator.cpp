/*
 * Asks the level entity for a locator through a call by method name, so this code needs no level
 * type.
 */
#include "scene/LevelLocator.h"

#include "core/base/Variant.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"

Base::RCRef<Node::ITransform> findLevelLocator(const std::string& name) {
    EntityMng* entities = EntityMng::instance();
    const Base::RCRef<Entity> level =
        entities ? HEntity::entityOf(entities->find(Base::Name("glob\\Level"))) : nullptr;
    if (!level) return nullptr;
    Base::VariantList arguments(1);
    arguments[0].setString(name);
    Base::Variant found;
    level->callMethod(Base::Name("findLocator"), &arguments, &found);
    // An answer that is not a transform node also ends as null.
    return Base::dynamicRefCast<Node::ITransform>(found.toObject());
}

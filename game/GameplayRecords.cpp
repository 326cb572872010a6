/*
 * Labels a property for error messages as its owner's name, a space and the property in double
 * quotes, for example Garage "price".
 */
#include "game/GameplayRecords.h"

#include "core/entity/EntityType.h"
#include "core/entity/HEntity.h"

std::string gameplayPropertyLabel(const Entity& entity, const char* property) {
    const HEntity* handle = entity.handle();
    const std::string owner = handle && handle->type()
                                  ? std::string(handle->type()->name.c_str())
                                  : std::string(entity.getClassInfo()->name().c_str());
    return owner + " \"" + property + "\"";
}

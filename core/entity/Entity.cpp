/*
 * Registers Entity, with void where a derived class names its parent.
 */
#include "core/entity/Entity.h"

BASE_REGISTER_CLASS(Entity, "Entity", void)

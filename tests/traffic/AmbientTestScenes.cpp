/*
 * Registers the two test scenes by name, each with its base class.
 */
#include "traffic/AmbientTestScenes.h"

#include "core/base/ClassRegistry.h"

BASE_REGISTER_CLASS(AmbientTestScn, "AmbientTestScn", Node::Transform)
BASE_REGISTER_CLASS(AmbientTestScn_L, "AmbientTestScn_L", AmbientTestScn)

/*
 * Registers Resource, the base that ResFile and ResPack name.
 */
#include "core/res/Resource.h"

BASE_REGISTER_CLASS(Resource, "Resource", void)

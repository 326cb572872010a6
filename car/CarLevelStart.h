#pragma once

#include "core/base/RCObject.h"
#include "scene/ITransform.h"

// The level's start locator "start", or null when no level is shown or it has none.
Base::RCRef<Node::ITransform> findLevelStart();

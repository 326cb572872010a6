#pragma once

#include "core/base/RCObject.h"
#include "render/ITransform.h"

#include <string>

// The node of that name in the shown level's scene, as "glob\Level" answers "findLocator"; null
// without a live level or such a node.
Base::RCRef<Node::ITransform> findLevelLocator(const std::string& name);

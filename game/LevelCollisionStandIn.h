#pragma once

#include "scene/ITransform.h"

// Until the level code gives locations their collision: the queryable meshes of a shown level
// scene become level shapes of the physics world.
void addLevelCollision(Node::ITransform& scene);

#pragma once

#include "core/base/Object.h"
#include "core/base/Transform.h"
#include "physics/LevelGeometry.h"

#include <functional>
#include <vector>

// A mesh of a location scene that takes part in collision: its geometry (kept alive by the scene
// node's geometry resource) and its world transform.
struct LevelSceneMesh {
    LevelGeometry* geometry;
    Transform transform;
};

// Collects the collidable meshes of a scene, given its root node, in pre-order with the root
// first: the mesh nodes that take part in sphere queries and whose geometry has triangles. The
// scene graph installs the walker over its nodes; without one a scene has no meshes.
using LevelSceneWalker =
    std::function<void(Base::Object& sceneRoot, std::vector<LevelSceneMesh>& meshes)>;

// Installs the walker and returns the one it replaces.
LevelSceneWalker setLevelSceneWalker(LevelSceneWalker walker);
std::vector<LevelSceneMesh> collectLevelSceneMeshes(Base::Object& sceneRoot);

/*
 * Holds one program-wide walker and runs it to list a scene's meshes.
 */
#include "physics/LevelSceneMeshes.h"

#include <utility>

namespace {

LevelSceneWalker& installedWalker() {
    static LevelSceneWalker walker;
    return walker;
}

}  // namespace

LevelSceneWalker setLevelSceneWalker(LevelSceneWalker walker) {
    return std::exchange(installedWalker(), std::move(walker));
}

std::vector<LevelSceneMesh> collectLevelSceneMeshes(Base::Object& sceneRoot) {
    std::vector<LevelSceneMesh> meshes;
    // Calling an empty std::function would throw, so its absence yields an empty list.
    if (installedWalker()) installedWalker()(sceneRoot, meshes);
    return meshes;
}

#include "physics/LevelSceneMeshes.h"

namespace {

LevelSceneWalker& installedWalker() {
    static LevelSceneWalker walker;
    return walker;
}

}  // namespace

void setLevelSceneWalker(LevelSceneWalker walker) {
    installedWalker() = std::move(walker);
}

std::vector<LevelSceneMesh> collectLevelSceneMeshes(Base::Object& sceneRoot) {
    std::vector<LevelSceneMesh> meshes;
    if (installedWalker()) installedWalker()(sceneRoot, meshes);
    return meshes;
}

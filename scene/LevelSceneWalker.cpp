#include "physics/LevelSceneMeshes.h"
#include "render/IGEO.h"
#include "scene/Mesh.h"

namespace {

// The meshes of a scene that collision takes: mesh nodes in sphere queries whose geometry has
// triangles, in pre-order with the root first.
void collectSceneMeshes(Base::Object& sceneRoot, std::vector<LevelSceneMesh>& meshes) {
    auto* root = dynamic_cast<Node::ITransform*>(&sceneRoot);
    if (!root) return;
    int32_t position = 0;
    while (Base::RCRef<Node::ITransform> node = root->findNext(position, -1)) {
        if (node->getKind() != Node::KindMesh || !(node->getFlags() & Node::FlagQueryable))
            continue;
        auto* visible = dynamic_cast<Node::IVisEntity*>(node.get());
        Base::RCRef<ResGeo> resource = visible ? visible->getGeometry() : nullptr;
        if (!resource || !resource->geometry || resource->geometry->header().triangleCount == 0)
            continue;
        if (auto* geometry = dynamic_cast<LevelGeometry*>(resource->geometry.get()))
            meshes.push_back({geometry, node->getTransform(Node::SpaceWorld)});
    }
}

[[maybe_unused]] const bool walkerInstalled = [] {
    setLevelSceneWalker(collectSceneMeshes);
    return true;
}();

}  // namespace

/*
 * Hands the queryable meshes of a level scene to the physics side. addLevelCollision() first
 * registers the mesh walker and then sends an add event carrying the scene, in that order so that
 * a handler of the event already finds the walker in place.
 */
#include "game/LevelCollisionStandIn.h"

#include "core/base/Event.h"
#include "core/res/ResourceTypes.h"
#include "physics/LevelSceneMeshes.h"
#include "physics/LocationSceneEvents.h"
#include "render/IGEO.h"
#include "scene/Mesh.h"

namespace {

void collectQueryableMeshes(Base::Object& root, std::vector<LevelSceneMesh>& meshes) {
    auto* scene = dynamic_cast<Node::ITransform*>(&root);
    if (!scene) return;
    int32_t position = 0;
    while (const Base::RCRef<Node::ITransform> node = scene->findNext(position, -1)) {
        const auto mesh = Base::dynamicRefCast<Node::IMesh>(node);
        if (!mesh || !(node->getFlags() & Node::FlagQueryable)) continue;
        const Base::RCRef<ResGeo> resource = mesh->getGeometry();
        // Meshes without a resource, or with another kind of geometry, are passed over.
        if (auto* geometry = resource ? dynamic_cast<LevelGeometry*>(resource->geometry.get()) : nullptr)
            meshes.push_back({geometry, node->getTransform(Node::SpaceWorld)});
    }
}

}  // namespace

void addLevelCollision(Node::ITransform& scene) {
    setLevelSceneWalker(collectQueryableMeshes);
    Base::RCRef<EventLocScene> shown(new EventLocSceneAdd);
    shown->scene = Base::RCRef<Base::Object>(&scene);
    Base::Event::send(shown, nullptr);
}

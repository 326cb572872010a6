/*
 * Carries the casting scenes' shadows through a frame, for the one environment light.
 * prepareShadows runs first and sets inView; assignShadows attaches shadows to static receivers
 * while the main lists are updated. Once the reflection passes are done, dropShadowsOutOfView
 * detaches the unseen ones and buildShadows builds the rest.
 */
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "render/Shadow.h"

// Null for an empty handle or an entity that is not a transform; the callers here then skip the
// scene.
Node::ITransform* SceneMgr::rootOf(const Scene& scene) const {
    return scene.root ? dynamic_cast<Node::ITransform*>(scene.root->getEntity().get()) : nullptr;
}

// A shadow that cannot reach the view is not built, and after the reflection passes, which draw
// with the maps of the frame before, it is taken from its receivers: it changes no pixel.
void SceneMgr::prepareShadows() {
    // Read before the reflection passes put their own planes here, so the test is against the
    // camera's view.
    const FrustumPlane* planes = RENDER::instance()->getFrustumPlanes();
    for (const Scene& scene : scenes_)
        if (scene.desc && scene.desc->shadow)
            if (Node::ITransform* root = rootOf(scene)) {
                Shadow& shadow = *scene.desc->shadow;
                shadow.prepare(*envLight_.light, *root);
                shadow.inView = shadow.reachesView(planes);
            }
}

void SceneMgr::buildShadows() {
    static std::vector<Shadow*> built;
    // Raw pointers are enough, since the scenes hold the shadows during the call; clearing drops
    // the pointers of the last frame.
    built.clear();
    for (const Scene& scene : scenes_)
        if (scene.desc && scene.desc->shadow && scene.desc->shadow->inView)
            if (Node::ITransform* root = rootOf(scene)) {
                scene.desc->shadow->build(*this, *root);
                built.push_back(scene.desc->shadow.get());
            }
    Shadow::finishDrawnMaps(built);
}

void SceneMgr::assignShadows(DrawList& list) {
    if (!envLight_.light) return;
    for (DrawElement& element : list.elements) {
        const uint32_t flags = element.desc->flags;
        if ((flags & SceneFlags::dynamic) || !(flags & SceneFlags::receiver)) continue;
        for (const Scene& scene : scenes_) {
            if (!scene.desc || !(scene.desc->flags & SceneFlags::caster)) continue;
            const Base::RCRef<Shadow>& shadow = scene.desc->shadow;
            if (shadow &&
                shadow->receiveVolume.touchesSphere(element.position, element.scale))
                element.shadows.push_back(shadow);
        }
    }
}

void SceneMgr::dropShadowsOutOfView() {
    for (DrawList& list : mainLists_)
        for (DrawElement& element : list.elements)
            std::erase_if(element.shadows,
                          [](const Base::RCRef<Shadow>& shadow) { return !shadow->inView; });
}

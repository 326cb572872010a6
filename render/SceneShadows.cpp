#include "render/SceneMgr.h"
#include "render/Shadow.h"

Node::ITransform* SceneMgr::rootOf(const Scene& scene) const {
    return scene.root ? dynamic_cast<Node::ITransform*>(scene.root->getEntity().get()) : nullptr;
}

void SceneMgr::prepareShadows() {
    for (const Scene& scene : scenes_)
        if (scene.desc && scene.desc->shadow)
            if (Node::ITransform* root = rootOf(scene))
                scene.desc->shadow->prepare(*envLight_.light, *root);
}

void SceneMgr::buildShadows() {
    for (const Scene& scene : scenes_)
        if (scene.desc && scene.desc->shadow)
            if (Node::ITransform* root = rootOf(scene)) scene.desc->shadow->build(*this, *root);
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

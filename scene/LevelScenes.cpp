/*
 * Keeps the list of scenes on display and mirrors it in the scene manager. Showing a root first
 * withdraws the old list, then gathers the root and its locations, and only then adds them all.
 */
#include "scene/LevelScenes.h"

#include "core/entity/EntityMng.h"
#include "render/SceneMgr.h"

Base::RCRef<Node::ITransform> LevelScenes::show(const std::string& instance) {
    Base::RCRef<Node::ITransform> root = sceneOf(instance);
    // The folder keeps its backslash: "level1\city" gives "level1\". Without a backslash, rfind's
    // npos plus 1 wraps to 0 and the folder is empty.
    show(root, instance.substr(0, instance.rfind('\\') + 1));
    return root;
}

void LevelScenes::show(const Base::RCRef<Node::ITransform>& root, const std::string& folder) {
    SceneMgr* scenes = SceneMgr::instance();
    // The front entry identifies what is shown, so the root must stay first; showing it again does
    // not search for locations anew.
    if (!scenes || (!scenes_.empty() && scenes_.front() == root)) return;
    removeAll();
    if (!root) return;
    scenes_.push_back(root);
    int32_t position = 0;
    while (auto location = root->findNextByTag(position, "level_loc", -1))
        if (auto scene = sceneOf(folder + location->getName())) scenes_.push_back(scene);
    constexpr uint32_t locationFlags = 0x180;
    for (const auto& scene : scenes_) scenes->addScene(*scene, locationFlags, 0, 0, 4);
}

Base::RCRef<Node::ITransform> LevelScenes::sceneOf(const std::string& instance) {
    EntityMng* entities = EntityMng::instance();
    Base::RCRef<HEntity> handle = entities ? entities->find(Base::Name(instance)) : nullptr;
    return handle ? Base::dynamicRefCast<Node::ITransform>(handle->getEntity()) : nullptr;
}

Base::RCRef<Node::Camera> LevelScenes::camera(Node::ITransform& root) {
    int32_t position = 0;
    return Base::dynamicRefCast<Node::Camera>(root.findNextByName(position, "camera", -1));
}

void LevelScenes::removeAll() {
    if (SceneMgr* scenes = SceneMgr::instance())
        for (const auto& scene : scenes_) scenes->removeScene(*scene);
    scenes_.clear();
}

#include "render/SceneMgr.h"

#include "core/base/Extents.h"
#include "core/base/Matrix4.h"
#include "core/base/Transform.h"
#include "render/RENDER.h"
#include "scene/Mesh.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

std::unique_ptr<SceneMgr>& singleton() {
    static std::unique_ptr<SceneMgr> manager;
    return manager;
}

constexpr uint32_t clearColour = 0x204080;

}  // namespace

SceneMgr* SceneMgr::instance() { return singleton().get(); }

void SceneMgr::initialize() { singleton() = std::make_unique<SceneMgr>(); }

void SceneMgr::terminate() { singleton().reset(); }

void SceneMgr::addScene(Node::ITransform& root, uint32_t flags, int32_t opaqueLayer,
                        int32_t transparentLayer, int32_t maxLights) {
    HEntity* handle = root.handle();
    for (const Scene& scene : scenes_)
        if (scene.root.get() == handle) return;
    Base::RCRef<SceneDesc> desc(new SceneDesc);
    desc->flags = flags;
    desc->opaqueLayer = opaqueLayer;
    desc->transparentLayer = transparentLayer;
    desc->maxLights = (flags & SceneFlags::overlay) || !(flags & SceneFlags::lit) ? 0 : maxLights;
    scenes_.push_back({handle, desc});
    addNodeTree(root, desc);
}

void SceneMgr::removeScene(Node::ITransform& root) {
    HEntity* handle = root.handle();
    auto found = std::find_if(scenes_.begin(), scenes_.end(),
                              [handle](const Scene& s) { return s.root.get() == handle; });
    if (found == scenes_.end()) return;
    removeNodeTree(root);
    scenes_.erase(found);
}

void SceneMgr::addNodeTree(Node::ITransform& node, const Base::RCRef<SceneDesc>& desc) {
    if (auto* entity = dynamic_cast<Node::IVisEntity*>(&node)) {
        const bool transparent = entity->isTransparent();
        DrawElement element;
        element.kind = int32_t(desc->flags & SceneFlags::dynamic) + (transparent ? 2 : 0);
        element.entity = entity;
        element.desc = desc;
        const int32_t layer = transparent ? desc->transparentLayer : desc->opaqueLayer;
        auto& lists = desc->flags & SceneFlags::overlay ? overlayLists_ : mainLists_;
        auto list = std::lower_bound(lists.begin(), lists.end(), layer,
                                     [](const DrawList& l, int32_t v) { return l.layer < v; });
        if (list == lists.end() || list->layer != layer) list = lists.insert(list, {layer, {}});
        auto place = std::upper_bound(
            list->elements.begin(), list->elements.end(), element.kind,
            [](int32_t kind, const DrawElement& e) { return kind < e.kind; });
        list->elements.insert(place, std::move(element));
    }
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (Base::RCRef<Node::ITransform> child = node.getChild(i)) addNodeTree(*child, desc);
}

void SceneMgr::removeNodeTree(Node::ITransform& node) {
    if (auto* entity = dynamic_cast<Node::IVisEntity*>(&node)) {
        for (auto* lists : {&mainLists_, &overlayLists_}) {
            for (DrawList& list : *lists)
                std::erase_if(list.elements,
                              [entity](const DrawElement& e) { return e.entity.get() == entity; });
            std::erase_if(*lists, [](const DrawList& l) { return l.elements.empty(); });
        }
    }
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (Base::RCRef<Node::ITransform> child = node.getChild(i)) removeNodeTree(*child);
}

void SceneMgr::render() {
    RENDER& render = *RENDER::instance();
    if (!render.device()) return;
    Matrix4 view;
    render.getTransform(view, 1);
    cameraPosition_ = ::Transform::fromMatrix4(view).inverse().translation;
    render.clear(clearColour);
    for (DrawList& list : mainLists_) updateList(list);
    for (DrawList& list : mainLists_) drawList(list);
    for (DrawList& list : overlayLists_) updateList(list);
    for (DrawList& list : overlayLists_) drawList(list);
}

void SceneMgr::updateList(DrawList& list) {
    for (DrawElement& element : list.elements) {
        Extents bounds;
        element.entity->getBounds(bounds, Node::SpaceWorld, true);
        element.position = bounds.transform.translation;
        element.scale = bounds.halfExtents.length();
    }
}

void SceneMgr::draw(const DrawElement& element) {
    RenderContext context;
    context.element = &element;
    context.cameraPosition = cameraPosition_;
    element.entity->drawVisible(context);
}

// Opaque elements in list order, then the transparent ones from the farthest to the nearest.
void SceneMgr::drawList(DrawList& list) {
    sorted_.clear();
    for (const DrawElement& element : list.elements) {
        if (element.kind < 2)
            draw(element);
        else
            sorted_.push_back(&element);
    }
    const Vector3 eye = cameraPosition_;
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [&eye](const DrawElement* a, const DrawElement* b) {
                         const Vector3 toA = a->position - eye, toB = b->position - eye;
                         return toA.dot(toA) > toB.dot(toB);
                     });
    for (const DrawElement* element : sorted_) draw(*element);
}

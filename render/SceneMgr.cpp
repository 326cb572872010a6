/*
 * Keeps the registered scene roots and builds from their node trees the lists a frame is drawn
 * from: draw elements by layer and kind, lights with static ones first, and post effects by order.
 * addScene walks the tree under a root once; link and unlink events sent by that root then keep
 * the lists in step, and removeScene takes the tree out again. The elements of a scene share its
 * one SceneDesc. Sun, gamma, contrast and ambient values are published as global shader
 * parameters. The process-wide manager exists between initialize and terminate.
 */
#include "render/SceneMgr.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Event.h"
#include "core/res/Settings.h"
#include "render/IParameterSource.h"
#include "render/IResTexture.h"
#include "render/ISceneEffect.h"
#include "render/NodeEvents.h"
#include "render/RENDER.h"

#include <algorithm>

namespace {

// Built on first use, so it does not depend on the order of static initialisation. It is returned
// by reference because initialize and terminate replace what it holds.
Base::RCRef<SceneMgr>& singleton() {
    static Base::RCRef<SceneMgr> manager;
    return manager;
}

bool atShaderModel2() { return RENDER::instance()->getCapsLevel() == 2; }

}  // namespace

BASE_REGISTER_CLASS(ISceneEffect, "ISceneEffect", void)
BASE_REGISTER_CLASS(ISceneMgr, "ISceneMgr", void)
BASE_REGISTER_CLASS(SceneMgr, "SceneMgr", ISceneMgr)

void SceneMgr::bindScript(Base::ClassBinder<SceneMgr>& binder) {
    binder.staticMethod<&SceneMgr::initialize>("initialize");
    binder.staticMethod<&SceneMgr::terminate>("terminate");
}

SceneSharedSlots& SceneSharedSlots::instance() {
    static SceneSharedSlots slots;
    return slots;
}

SceneMgr* SceneMgr::instance() { return singleton().get(); }

void SceneMgr::initialize() {
    // The constructor makes the effects before this assignment takes place, so instance() does not
    // yet return the new manager while they are made. createTargets runs after it and can use
    // instance().
    singleton() = new SceneMgr;
    singleton()->createTargets();
}

void SceneMgr::terminate() {
    Base::RCRef<SceneMgr> manager = std::move(singleton());
    if (!manager) return;
    manager->releaseTargets();
    // The roots' listeners hold the manager.
    const std::vector<Scene> scenes = manager->scenes_;
    // The loop runs over a copy because removeScene erases from scenes_. A root whose entity is no
    // longer a transform is skipped here, and its entry goes with the clear below.
    for (const Scene& scene : scenes)
        if (auto root = Base::dynamicRefCast<Node::ITransform>(scene.root->getEntity()))
            manager->removeScene(*root);
    manager->scenes_.clear();
}

SceneMgr::SceneMgr() { createEffects(); }

// The effect is made through the class registry by name. Without a device, at another caps level
// than 2 or with the class unregistered, the manager simply has no effect.
void SceneMgr::createEffects() {
    if (!RENDER::instance()->device() || !atShaderModel2()) return;
    const Base::Name className("SceneEffectHDR");
    const Base::ClassInfo* info = Base::ClassRegistry::instance().find(className);
    if (!info) return;
    auto effect = Base::dynamicRefCast<ISceneEffect>(info->createInstance());
    if (!effect) return;
    // For SceneEffectHDR this switches only the glow, so the effect is added, and can still adapt
    // the exposure, with the setting off.
    effect->enable(Settings::instance().getBool("display", "glow"));
    addEffect(effect, className, 0);
}

// Binary search over scenes_, which is sorted by handle address. The result is the root's own
// entry or the place to insert it; inserting anywhere else would break later lookups.
std::vector<SceneMgr::Scene>::iterator SceneMgr::scenePlace(const HEntity* handle) {
    return std::lower_bound(scenes_.begin(), scenes_.end(), handle,
                            [](const Scene& s, const HEntity* h) { return s.root.get() < h; });
}

// The pointer leads into the vector, so it holds only until a scene is next added or removed.
SceneMgr::Scene* SceneMgr::sceneOf(const Node::ITransform& root) {
    auto found = scenePlace(root.handle());
    return found != scenes_.end() && found->root.get() == root.handle() ? &*found : nullptr;
}

bool SceneMgr::hasScene(const Node::ITransform& root) const {
    return std::any_of(scenes_.begin(), scenes_.end(),
                       [&](const Scene& scene) { return scene.root.get() == root.handle(); });
}

void SceneMgr::addScene(Node::ITransform& root, uint32_t flags, int32_t opaqueLayer,
                        int32_t transparentLayer, int32_t maxLights) {
    HEntity* handle = root.handle();
    // A root already registered keeps its first flags, layers and light count; a second call
    // changes nothing.
    if (!handle || sceneOf(root)) return;
    // Overlay and unlit scenes take no lights whatever the caller asks for; the others are capped
    // at RenderContext::maxLights below.
    if ((flags & SceneFlags::overlay) || !(flags & SceneFlags::lit)) maxLights = 0;
    Base::RCRef<SceneDesc> desc(new SceneDesc);
    desc->flags = flags;
    desc->opaqueLayer = opaqueLayer;
    desc->transparentLayer = transparentLayer;
    desc->maxLights = std::min(maxLights, RenderContext::maxLights);
    // Only a dynamic scene outside the overlay that casts or receives its own shadow gets a
    // Shadow.
    if ((flags & SceneFlags::dynamic) && !(flags & SceneFlags::overlay) &&
        (flags & (SceneFlags::caster | SceneFlags::selfShadowing)))
        desc->shadow = new Shadow;
    scenes_.insert(scenePlace(handle), {Base::RCRef<HEntity>(handle), desc});
    root.addListener(Node::EventNodeLink::staticClassInfo(),
                     Base::EventHandler::of<&SceneMgr::onNodeLink>(this));
    root.addListener(Node::EventNodeUnlink::staticClassInfo(),
                     Base::EventHandler::of<&SceneMgr::onNodeUnlink>(this));
    addNodeTree(root, desc);
}

void SceneMgr::removeScene(Node::ITransform& root) {
    Scene* scene = sceneOf(root);
    if (!scene) return;
    removeNodeTree(root);
    root.removeListener(Node::EventNodeLink::staticClassInfo(),
                        Base::EventHandler::of<&SceneMgr::onNodeLink>(this));
    root.removeListener(Node::EventNodeUnlink::staticClassInfo(),
                        Base::EventHandler::of<&SceneMgr::onNodeUnlink>(this));
    // Subtracting the start of the array turns the pointer back into an index. Nothing between the
    // lookup and this line may add or erase a scene, or the wrong entry would go.
    scenes_.erase(scenes_.begin() + (scene - scenes_.data()));
}

void SceneMgr::onNodeLink(Base::RCRef<Base::Event>& event) {
    auto& link = static_cast<Node::EventNode&>(*event);
    auto root = Base::dynamicRefCast<Node::ITransform>(event->sender());
    if (!root || !link.child) return;
    // The child joins the scene of the sending root and shares its desc; a sender that is not a
    // registered root adds nothing.
    if (Scene* scene = sceneOf(*root)) addNodeTree(*link.child, scene->desc);
}

void SceneMgr::onNodeUnlink(Base::RCRef<Base::Event>& event) {
    auto& unlink = static_cast<Node::EventNode&>(*event);
    if (unlink.child) removeNodeTree(*unlink.child);
}

// Goes depth first, parent before children. A node that is both drawable and a light is entered in
// both lists.
void SceneMgr::addNodeTree(Node::ITransform& node, const Base::RCRef<SceneDesc>& desc) {
    if (node.getKind() == Node::KindLocator && node.getName() == "lighting_info")
        readLightingInfo(node);
    if (auto* entity = dynamic_cast<Node::IDrawable*>(&node)) addElement(node, *entity, desc);
    if (auto* light = dynamic_cast<Node::ILightSource*>(&node)) addLight(node, *light, *desc);
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (Base::RCRef<Node::ITransform> child = node.getChild(i)) addNodeTree(*child, desc);
}

// Mirrors addNodeTree, except that values read from a "lighting_info" locator stay in force. Nodes
// that were never entered are passed over harmlessly.
void SceneMgr::removeNodeTree(Node::ITransform& node) {
    if (dynamic_cast<Node::IDrawable*>(&node)) removeElement(node);
    if (dynamic_cast<Node::ILightSource*>(&node)) removeLight(node);
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (Base::RCRef<Node::ITransform> child = node.getChild(i)) removeNodeTree(*child);
}

void SceneMgr::readLightingInfo(Node::ITransform& node) {
    auto* locator = dynamic_cast<Node::IParameterSource*>(&node);
    if (!locator) return;
    const auto valueOf = [locator](const char* key, float fallback) {
        const Base::Variant& value = locator->getParameter(Base::Name(key));
        // Only a Float counts: a parameter of another type, such as an integer, leaves the current
        // value as it is.
        return value.tag() == Base::Variant::Float ? value.asFloat() : fallback;
    };
    gamma_ = valueOf("gamma", gamma_);
    contrast_ = valueOf("contrast", contrast_);
    saturation_ = valueOf("saturation", saturation_);
    RENDER& render = *RENDER::instance();
    render.setGlobalFloat(Base::Name("sceneGamma"), gamma_);
    render.setGlobalFloat(Base::Name("sceneContrast"), contrast_);
}

void SceneMgr::addElement(Node::ITransform& node, Node::IDrawable& entity,
                          const Base::RCRef<SceneDesc>& desc) {
    const bool transparent = entity.isTransparent();
    DrawElement element;
    // The sort key within a layer: 0 for static opaque, 2 for static transparent, with the dynamic
    // flag's bit added to either.
    element.kind = int32_t(desc->flags & SceneFlags::dynamic) + (transparent ? 2 : 0);
    element.node = &node;
    element.entity = &entity;
    element.desc = desc;
    const int32_t layer = transparent ? desc->transparentLayer : desc->opaqueLayer;
    auto& lists = desc->flags & SceneFlags::overlay ? overlayLists_ : mainLists_;
    auto list = std::lower_bound(lists.begin(), lists.end(), layer,
                                 [](const DrawList& l, int32_t v) { return l.layer < v; });
    // Lists stay sorted by layer, one per layer. With layers 0 and 10 present, layer 5 finds the
    // list of 10 and is inserted before it; the iterator is taken anew because insert invalidates
    // the old one.
    if (list == lists.end() || list->layer != layer) list = lists.insert(list, {layer, {}});
    // upper_bound places the element after those of equal kind, so they keep their order of
    // arrival: a new 0 among kinds 0, 0, 2 goes to index 2.
    auto place =
        std::upper_bound(list->elements.begin(), list->elements.end(), element.kind,
                         [](int32_t kind, const DrawElement& e) { return kind < e.kind; });
    list->elements.insert(place, std::move(element));
}

void SceneMgr::removeElement(const Node::ITransform& node) {
    for (auto* lists : {&mainLists_, &overlayLists_}) {
        for (DrawList& list : *lists)
            std::erase_if(list.elements,
                          [&node](const DrawElement& e) { return e.node.get() == &node; });
        // Emptied layers are dropped, so no list without elements is left behind; addElement makes
        // the layer again when needed.
        std::erase_if(*lists, [](const DrawList& l) { return l.elements.empty(); });
    }
}

namespace {

bool isEnvLight(const Node::ITransform& node, const Node::ILightSource& light) {
    return node.getName() == "env_light" && light.getLightType() != Node::ILightSource::Ambient;
}

}  // namespace

void SceneMgr::addLight(Node::ITransform& node, Node::ILightSource& light, const SceneDesc& desc) {
    const SceneLight entry{int32_t(desc.flags & SceneFlags::dynamic), &node, &light};
    // The node and its dynamic key together identify an entry, so a node reached through both a
    // static and a dynamic scene has two.
    const bool present = std::ranges::any_of(lights_, [&](const SceneLight& l) {
        return l.dynamic == entry.dynamic && l.node.get() == &node;
    });
    if (!present) {
        // Static lights, with key 0, come before dynamic ones, and equal keys keep their order of
        // arrival. chooseEnvLight relies on this order.
        auto place = std::upper_bound(
            lights_.begin(), lights_.end(), entry.dynamic,
            [](int32_t key, const SceneLight& l) { return key < l.dynamic; });
        lights_.insert(place, entry);
    }
    if (isEnvLight(node, light)) chooseEnvLight();
}

void SceneMgr::removeLight(const Node::ITransform& node) {
    // The entries must go before the new choice is made, or the leaving sun could be found again.
    std::erase_if(lights_, [&node](const SceneLight& l) { return l.node.get() == &node; });
    if (envLight_.node.get() == &node) chooseEnvLight();
}

// The level's sun lights everything: a sun that a scene added later brings (a car's, an
// object's) would turn the light and the shadows with it. So a static scene's sun comes before a
// dynamic one's, and among them the first registered, until it goes.
void SceneMgr::chooseEnvLight() {
    // The first match is enough because of the order of lights_: a static sun added after a
    // dynamic one still stands before it.
    auto first = std::ranges::find_if(
        lights_, [](const SceneLight& l) { return isEnvLight(*l.node, *l.light); });
    const SceneLight chosen = first != lights_.end() ? *first : SceneLight{};
    // Publishes only when the choice changes, so a later change of the same light's colour or
    // direction is not picked up here.
    if (chosen.node != envLight_.node || chosen.dynamic != envLight_.dynamic) useEnvLight(chosen);
}

void SceneMgr::useEnvLight(const SceneLight& light) {
    envLight_ = light;
    // With no sun left, envLight_ is empty but the shader globals keep the last sun's direction
    // and colour.
    if (!light.light) return;
    RENDER& render = *RENDER::instance();
    render.setGlobalVector3(Base::Name("lightDirEnv"),
                            light.light->getDirection(Node::SpaceWorld));
    const Color colour = light.light->getColor().scale(light.light->getIntensity());
    render.setGlobalVector4(Base::Name("lightClrEnv"), colour.a, colour.r, colour.g, colour.b);
}

// The order is a unique key: with effects at 0 and 10, one at 5 goes between them, while another
// at 10 is refused with false. Class names are not checked, and lookups by name take the lowest
// order.
bool SceneMgr::addEffect(const Base::RCRef<ISceneEffect>& effect, const Base::Name& className,
                         int32_t order) {
    auto place = std::lower_bound(effects_.begin(), effects_.end(), order,
                                  [](const Effect& e, int32_t o) { return e.order < o; });
    if (place != effects_.end() && place->order == order) return false;
    effects_.insert(place, {order, className, effect});
    return true;
}

bool SceneMgr::removeEffect(const Base::Name& className) {
    auto found = std::ranges::find_if(effects_,
                                      [&](const Effect& e) { return e.className == className; });
    if (found == effects_.end()) return false;
    effects_.erase(found);
    return true;
}

Base::RCRef<ISceneEffect> SceneMgr::findEffect(const Base::Name& className) const {
    auto found = std::ranges::find_if(effects_,
                                      [&](const Effect& e) { return e.className == className; });
    return found != effects_.end() ? found->effect : nullptr;
}

// Alpha stays as it is. With a contrast of 1.5 and a factor of 2, a red of 0.2 becomes 0.6.
void SceneMgr::scaleLightColor(Color& colour, float factor) const {
    const float scale = contrast_ * factor;
    colour.r *= scale;
    colour.g *= scale;
    colour.b *= scale;
}

void SceneMgr::setAmbient(const Color& colour) {
    RENDER& render = *RENDER::instance();
    // Below shader model 2 the device's vertex processing lights the meshes.
    if (render.getCapsLevel() < 2 && render.device())
        render.device()->setRenderState(Platform::RenderState::Ambient,
                                        colour.saturate().toUInt32());
    render.setGlobalVector4(Base::Name("lightClrVS0"), colour.a, colour.r, colour.g, colour.b);
}

// The threshold falls as the scale in use rises: 0.5 at a scale of 0.5, 0.125 at 2. A scale of
// zero or less counts as 0.01 and gives 25, which avoids a division by zero.
float SceneMgr::getLightThreshold() const {
    // Neither scale is ever used when it is not positive.
    const float scale = atShaderModel2() ? hdrScale_ : contrast_;
    return scale > 0 ? 0.25f / scale : 0.25f / 0.01f;
}

/*
 * Draws a frame: it updates the main lists, draws them to the current target or to a post target,
 * runs the effects and then draws the overlay lists over the result. draw hands an element to its
 * entity through the shared context_, which selectLights fills with the strongest lights for it.
 * The exposure is read before the reflection passes, which lower and restore it, and again after
 * each metering that asks for a redraw.
 */
#include "core/base/Extents.h"
#include "core/base/Transform.h"
#include "render/ISceneEffect.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"

#include <algorithm>

namespace {

constexpr uint32_t clearColour = 0x204080;

// Reused by every frame: the back-to-front order and the light selection.
std::vector<const DrawElement*>& sortedElements() {
    static std::vector<const DrawElement*> sorted;
    return sorted;
}

struct WeightedLight {
    float weight;
    Node::ILightSource* light;
};

std::vector<WeightedLight>& selectedLights() {
    static std::vector<WeightedLight> selected;
    return selected;
}

bool atShaderModel2() { return RENDER::instance()->getCapsLevel() == 2; }

}  // namespace

bool SceneMgr::usesPostTargets() const {
    // Without an effect nothing would carry the post target's image to the frame's own target, so
    // the list must not be empty; render and runPostChain rely on this when they take its front
    // and back.
    return atShaderModel2() && !effects_.empty() && !RENDER::instance()->wireframeOn() &&
           postTargets_[0] && postTargets_[1];
}

void SceneMgr::render() {
    RENDER& render = *RENDER::instance();
    if (!render.device()) return;
    if (viewCovered_ && viewCovered_()) {
        render.clear(clearColour);
        return;
    }
    render.device()->setRenderState(Platform::RenderState::Lighting, 0);
    Matrix4 view;
    render.getTransform(view, 1);
    cameraPosition_ = ::Transform::fromMatrix4(view).inverse().translation;
    context_.cameraPosition = cameraPosition_;
    readHdrScale();
    // The reflection and shadow passes draw into targets of their own before the frame's target
    // is cleared: the rasteriser then takes the clear and the lists as one piece of work.
    if (envLight_.light) prepareShadows();
    for (DrawList& list : mainLists_) updateList(list);
    if (envLight_.light) {
        dropShadowsOutOfView();
        buildShadows();
    }
    const bool post = usesPostTargets();
    if (post) render.pushRenderTarget(postTargets_[0], 0);
    drawMainLists();
    // The first frame of a new scene is drawn again at the exposure measured from it.
    while (post && effects_.front().effect->meter(postTargets_[0])) {
        readHdrScale();
        drawMainLists();
    }
    if (post) runPostChain();
    for (DrawList& list : overlayLists_) updatePositions(list);
    for (DrawList& list : overlayLists_) drawList(list);
}

void SceneMgr::readHdrScale() {
    if (!atShaderModel2()) return;
    Base::Variant scale;
    // A missing, non-float or non-positive value leaves the last good exposure in hdrScale_.
    if (RENDER::instance()->getGlobal(Base::Name("hdrScale"), scale) &&
        scale.tag() == Base::Variant::Float && scale.asFloat() > 0)
        hdrScale_ = scale.asFloat();
}

void SceneMgr::drawMainLists() {
    RENDER::instance()->clear(clearColour);
    sumAmbient();
    for (DrawList& list : mainLists_) drawList(list);
}

void SceneMgr::runPostChain() {
    RENDER& render = *RENDER::instance();
    const size_t count = effects_.size();
    // The two targets take turns: with three effects the first reads 0 and writes 1, the second
    // reads 1 and writes 0, and the last reads 0. setRenderTarget replaces the target that render
    // pushed, so the single pop below brings back the frame's own target for the last effect.
    for (size_t i = 0; i + 1 < count; ++i) {
        render.setRenderTarget(postTargets_[(i + 1) % 2], 0);
        effects_[i].effect->render(postTargets_[i % 2]);
    }
    render.popRenderTarget();
    effects_.back().effect->render(postTargets_[(count - 1) % 2]);
}

void SceneMgr::sumAmbient() {
    // Starts from nothing because drawMainLists may run more than once in a frame.
    ambient_ = {};
    for (const SceneLight& entry : lights_) {
        const Node::ILightSource& light = *entry.light;
        if (light.getLightType() != Node::ILightSource::Ambient) continue;
        const Color colour = light.getColor().scale(light.getIntensity());
        ambient_.a += colour.a;
        ambient_.r += colour.r;
        ambient_.g += colour.g;
        ambient_.b += colour.b;
    }
}

void SceneMgr::updatePositions(DrawList& list) {
    for (DrawElement& element : list.elements) {
        Extents bounds;
        element.node->getBounds(bounds, Node::SpaceWorld, true);
        element.position = bounds.transform.translation;
        // The half diagonal is the radius of a sphere round the box: half extents (1, 2, 2) give
        // 3.
        element.scale = bounds.halfExtents.length();
        // assignShadows only appends, so the last frame's shadows must go here.
        element.shadows.clear();
    }
}

void SceneMgr::draw(const DrawElement& element, int32_t lightKey) {
    context_.element = &element;
    // Without this reset an element with maxLights 0 would inherit the lights of the one drawn
    // before it. The element is set first because selectLights reads it from the context.
    context_.lightCount = 0;
    if (element.desc->maxLights > 0) selectLights(lightKey);
    element.entity->drawVisible(context_);
}

// Static elements take the lights of dynamic scenes and the other way round.
void SceneMgr::drawList(DrawList& list) {
    std::vector<const DrawElement*>& sorted = sortedElements();
    sorted.clear();
    for (const DrawElement& element : list.elements) {
        if (element.kind == 0) draw(element, 1);
        if (element.kind >= 2) sorted.push_back(&element);
    }
    for (const DrawElement& element : list.elements)
        if (element.kind == 1) draw(element, 0);
    const Vector3 eye = cameraPosition_;
    // Squared distances are enough for the order. Equal ones keep their list order, so such
    // elements do not swap from frame to frame.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&eye](const DrawElement* a, const DrawElement* b) {
                         const Vector3 toA = a->position - eye, toB = b->position - eye;
                         return toA.dot(toA) > toB.dot(toB);
                     });
    for (const DrawElement* element : sorted) draw(*element, element->kind == 2 ? 1 : 0);
}

void SceneMgr::drawStatic(bool all) {
    for (const DrawList& list : mainLists_)
        for (const DrawElement& element : list.elements)
            if (element.kind == 0 || (all && element.kind == 2)) draw(element, 1);
}

void SceneMgr::selectLights(int32_t key) {
    const DrawElement& element = *context_.element;
    const auto maxLights = size_t(element.desc->maxLights);
    const float threshold = getLightThreshold() * 0.5f;
    std::vector<WeightedLight>& selected = selectedLights();
    selected.clear();
    for (const SceneLight& entry : lights_) {
        if (entry.dynamic != key) continue;
        Node::ILightSource& light = *entry.light;
        if (light.getLightType() == Node::ILightSource::Ambient ||
            !light.affectsSphere(element.position, element.scale, threshold))
            continue;
        const float weight = light.intensityAt(element.position);
        // The selection stays strongest first and no longer than maxLights: with room for 2,
        // weights 3, 5, 4 give [3], then [5, 3], then 3 is dropped for [5, 4]. In a full selection
        // an equal weight does not displace the last. draw calls this only with maxLights above 0,
        // so back() has an entry to read.
        if (selected.size() == maxLights) {
            if (!(weight > selected.back().weight)) continue;
            selected.pop_back();
        }
        auto place = std::ranges::find_if(
            selected, [weight](const WeightedLight& l) { return !(l.weight > weight); });
        selected.insert(place, {weight, &light});
    }
    context_.lightCount = int32_t(selected.size());
    for (size_t i = 0; i < selected.size(); ++i) context_.lights[i] = selected[i].light;
}

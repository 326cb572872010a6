/*
 * Draws a scene's two shadow maps from the light's side and keeps a map whose inputs have not
 * changed. prepare has to run before reachesView and build, because it sets the direction, bounds
 * and volumes they read. build draws into private targets and raises a flag per map drawn;
 * finishDrawnMaps takes the flagged maps of several shadows together, smooths and borders them,
 * copies them into the sampled maps and lowers the flags. Shadows of equal map size share one
 * depth texture, found through a table of weak pointers.
 */
#include "render/Shadow.h"

#include "core/base/Extents.h"
#include "core/base/Transform.h"
#include "core/res/Settings.h"
#include "render/AutomaticMatrix.h"
#include "render/IDrawable.h"
#include "render/ILightSource.h"
#include "render/IRender.h"
#include "render/ITech.h"
#include "render/ITransform.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace {

constexpr int32_t flatKind = 1;
constexpr int32_t argbFormat = 3;
constexpr int32_t depthFormat = 16;  // D16
constexpr uint32_t unshadowed = 0xFFFFFFFF;
constexpr int32_t triangleFan = 1;
// How far the light camera stands back from the root, and the volumes' reach beyond its size.
constexpr float eyeDistance = 20.0f;
constexpr float extraReach = 10.0f;
constexpr float nearPlane = 0.1f;

// Weak pointers, so the table alone does not keep a depth texture alive; the shadows using it do.
std::map<int32_t, std::weak_ptr<Shadow::SharedTargets>>& sharedBySize() {
    static std::map<int32_t, std::weak_ptr<Shadow::SharedTargets>> targets;
    return targets;
}

// Null when the slot is empty or holds a resource that is no ITech, so callers test the result.
ITech* technique(const Base::RCRef<Resource>& held) { return dynamic_cast<ITech*>(held.get()); }

// A rectangle of the current target in pixels, texture coordinates over the same span of it.
void drawRect(ITech& tech, float x0, float y0, float x1, float y1, float size) {
    // Each corner is x, y, z = 0, w = 1, then u and v. With size 128, a strip from x 127 to 128
    // spans u 0.992 to 1.
    const float corners[4][6] = {{x0, y0, 0, 1, x0 / size, y0 / size},
                                 {x1, y0, 0, 1, x1 / size, y0 / size},
                                 {x1, y1, 0, 1, x1 / size, y1 / size},
                                 {x0, y1, 0, 1, x0 / size, y1 / size}};
    tech.apply(0, true);
    RENDER::instance()->drawUP(triangleFan, 2, corners);
}

// Opens the view's side planes for the draws within its scope (unset planes cut nothing) and puts
// them back after.
class UncutByTheView {
public:
    // The pointer must lead to at least four planes that outlive this object, as the destructor
    // writes back through it.
    explicit UncutByTheView(FrustumPlane* planes) : planes_(planes) {
        std::copy_n(planes_, kept_.size(), kept_.begin());
        std::fill_n(planes_, kept_.size(), FrustumPlane{});
    }
    ~UncutByTheView() { std::ranges::copy(kept_, planes_); }
    UncutByTheView(const UncutByTheView&) = delete;
    UncutByTheView& operator=(const UncutByTheView&) = delete;

private:
    FrustumPlane* planes_;
    std::array<FrustumPlane, 4> kept_;
};

void addTransform(ShadowMapKey& key, const Transform& transform) {
    key.add(transform.matrix);
    key.add(transform.translation);
    key.add(transform.flags);
}

// The signed distance of a point from a side plane of the view, positive inside.
float distanceInside(const FrustumPlane& plane, const Vector3& point) {
    return plane.a * point.x + plane.b * point.y + plane.c * point.z - plane.d;
}

}  // namespace

// Uses find, not operator[], so that asking for a size adds no entry. An expired entry gives null
// as well.
std::shared_ptr<Shadow::SharedTargets> Shadow::sharedTargets(int32_t mapSize) {
    auto found = sharedBySize().find(mapSize);
    return found == sharedBySize().end() ? nullptr : found->second.lock();
}

// Detail 0 and 1 use maps of 128 texels a side, higher values 256. Without a device no texture is
// made, and build then returns before drawing.
Shadow::Shadow() {
    detail_ = Settings::instance().getInt("detail", "shadows_detail");
    mapSize_ = detail_ <= 1 ? 128 : 256;
    RENDER& render = *RENDER::instance();
    if (!render.device()) return;
    render.createTexture(casterMap, mapSize_, mapSize_, 1, 1, argbFormat, flatKind, true);
    render.createTexture(selfMap, mapSize_, mapSize_, 1, 1, argbFormat, flatKind, true);
    render.createTexture(casterTarget_, mapSize_, mapSize_, 1, 1, argbFormat, flatKind, true);
    render.createTexture(selfTarget_, mapSize_, mapSize_, 1, 1, argbFormat, flatKind, true);
    shared_ = sharedTargets(mapSize_);
    if (!shared_) {
        shared_ = std::make_shared<SharedTargets>();
        render.createTexture(shared_->depth, mapSize_, mapSize_, 1, 1, depthFormat, flatKind, true);
        // Assigning through operator[] also replaces an expired entry of the same size.
        sharedBySize()[mapSize_] = shared_;
    }
    // The scratch targets serve only the smoothing pass, which detail 0 skips.
    if (detail_ == 0) return;
    render.createTexture(casterScratch_, mapSize_, mapSize_, 1, 1, argbFormat, flatKind, true);
    render.createTexture(selfScratch_, mapSize_, mapSize_, 1, 1, argbFormat, flatKind, true);
}

Shadow::~Shadow() {
    // The count has to be read before the reset: 1 means this shadow is the last holder, so the
    // size's table entry goes with it.
    const bool last = shared_ && shared_.use_count() == 1;
    shared_.reset();
    if (last) sharedBySize().erase(mapSize_);
}

void Shadow::prepare(Node::ILightSource& envLight, Node::ITransform& root) {
    direction = envLight.getDirection(Node::SpaceWorld);
    Extents bounds;
    root.getBounds(bounds, Node::SpaceWorld, true);
    position = bounds.transform.translation;
    const Vector3& half = bounds.halfExtents;
    radius = half.length();
    // Half extents (3, 4, 12) give radius 13 and reach 13 - 3 + 10 = 20. The receive volume is
    // then placed 20 times direction beyond the centre, and the near volume equally far back
    // towards the light.
    const float reach = radius - std::min({half.x, half.y, half.z}) + extraReach;
    receiveVolume.set(direction, position + direction * reach, radius);
    nearVolume.set(direction, position - direction * reach, radius);
}

// A shape counts as unseen only when it lies wholly outside one single plane. One beyond a corner
// of the view, but not wholly outside either plane there, still counts as seen, which costs a
// build but loses no shadow.
bool Shadow::reachesView(const FrustumPlane* planes) const {
    const Vector3 axis = receiveVolume.frame.matrix.row(2) * receiveVolume.halfLength;
    const Vector3& middle = receiveVolume.frame.translation;
    bool sceneSeen = true, volumeSeen = true;
    for (int i = 0; i < 4; ++i) {
        sceneSeen &= !(distanceInside(planes[i], position) < -radius);
        // The capsule's end that is further inside decides. Ends at -5 and -3 with radius 2 are
        // outside, since -3 < -2; with radius 4 the capsule still reaches in.
        volumeSeen &= !(std::max(distanceInside(planes[i], middle - axis),
                                 distanceInside(planes[i], middle + axis)) < -receiveVolume.radius);
    }
    return sceneSeen || volumeSeen;
}

void Shadow::build(const SceneMgr& scenes, Node::ITransform& root) {
    RENDER& render = *RENDER::instance();
    if (!render.device() || !casterTarget_ || !selfTarget_ || !casterMap || !selfMap || !shared_ ||
        !shared_->depth)
        return;
    // The light camera: the capsules' frame already has the light direction as its third axis.
    Transform placement = receiveVolume.frame;
    const Vector3 eye = position - direction * eyeDistance;
    placement.translation = eye;
    const Matrix4 lightView = placement.inverse().toMatrix4();
    // Maps light-space depth from the near plane to the far side of the bounding sphere onto 0 to
    // 1. With radius 30 the scale is 1 / 49.9, so depth 0.1 gives 0 and depth 50 gives 1.
    const float depthScale = 1.0f / (radius + eyeDistance - nearPlane);
    Matrix4 projection;
    // The sphere just fills the map: with radius 4, an offset of 4 from the centre lands at 1. A
    // root without extent takes scale 1 to avoid dividing by zero.
    projection.m[0][0] = projection.m[1][1] = radius > 0 ? 1.0f / radius : 1.0f;
    projection.m[2][2] = depthScale;
    projection.m[3][2] = -nearPlane * depthScale;
    Matrix4 bias;
    // Turns projected -1 to 1 into texture 0 to 1 with v running downwards: y = 1 gives v = 0 and
    // y = -1 gives v = 1.
    bias.m[1][1] = -0.5f;
    bias.m[0][0] = bias.m[3][0] = bias.m[3][1] = 0.5f;

    // Read before the light's transforms replace them: view is needed for the texture matrix, and
    // the three are put back at the end.
    Matrix4 world, view, cameraProjection;
    render.getTransform(world, 0);
    render.getTransform(view, 1);
    render.getTransform(cameraProjection, 2);
    // Goes from camera space back to the world and on into the light's map. It depends on the
    // camera, so it is refreshed even when both maps are kept.
    textureMatrix = AutomaticMatrix::inverse(view) * lightView * projection * bias;
    // Overwrites the depth column in this matrix only; projection keeps its own for the draws
    // below.
    for (auto& row : textureMatrix.m) row[2] = row[3];

    casters_.clear();
    collectCasters(root);
    occluders_.clear();
    collectOccluders(scenes);
    const Node::ShadowCaster whole{eye, nullptr}, near{eye, &nearVolume};
    const LightView light{lightView, projection, scenes.getEnvLight()};
    // Both keys are taken before the test below, because takeKey also stores the new key; joining
    // the calls with || could leave the second map's key stale.
    const bool drawCasterMap = takeKey(casterKey_, casters_, whole, light);
    const bool drawSelfMap = takeKey(selfKey_, occluders_, near, light);
    if (!drawCasterMap && !drawSelfMap) return;

    // Pushes whichever target is drawn first. When both maps are drawn, the self target replaces
    // it further down, so a single pop matches.
    render.pushRenderTarget(drawCasterMap ? casterTarget_ : selfTarget_, 0);
    render.pushDepthTarget(shared_->depth);
    render.setTransform(0, Matrix4::identity);
    render.setTransform(2, projection);
    render.setTransform(1, lightView);
    if (drawCasterMap) {
        render.clear(unshadowed);
        // A caster beside the view may still cast into it: it is drawn whole.
        const UncutByTheView uncut(render.getFrustumPlanes());
        // The planes come back at the end of this block, so the occluders below are drawn with the
        // view's planes in place.
        draw(casters_, whole);
    }
    if (drawSelfMap) {
        if (drawCasterMap) render.setRenderTarget(selfTarget_, 0);
        render.clear(unshadowed);
        draw(occluders_, near);
    }
    // A kept map gets false here, and finishDrawnMaps leaves its finished copy alone.
    casterDrawn_ = drawCasterMap;
    selfDrawn_ = drawSelfMap;
    render.popRenderTarget();
    render.popDepthTarget();
    render.setTransform(0, world);
    render.setTransform(1, view);
    render.setTransform(2, cameraProjection);
}

// A node that is not drawn itself still has its children visited. The list holds plain pointers,
// used within this build and dropped at the start of the next.
void Shadow::collectCasters(Node::ITransform& node) {
    auto* entity = dynamic_cast<Node::IDrawable*>(&node);
    if (entity && (node.getFlags() & Node::FlagDrawn)) casters_.push_back({&node, entity});
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (Base::RCRef<Node::ITransform> child = node.getChild(i)) collectCasters(*child);
}

void Shadow::collectOccluders(const SceneMgr& scenes) {
    for (const DrawList& list : scenes.mainLists())
        for (const DrawElement& element : list.elements) {
            const uint32_t flags = element.desc->flags;
            // The dynamic flag wins: an element marked both dynamic and occluder is left out.
            if ((flags & SceneFlags::dynamic) || !(flags & SceneFlags::occluder)) continue;
            if (nearVolume.touchesSphere(element.position, element.scale))
                occluders_.push_back({element.node.get(), element.entity});
        }
}

// Builds the new key in nextKey_ and swaps it in only when it differs. A shadow's first build
// compares against an empty key and so draws, even without casters, which clears the map to
// unshadowed. Casters are added in list order, so the same ones in another order also cause a
// redraw. Anything new that a draw depends on has to be added here or through addCasterState, or
// an outdated map is kept.
bool Shadow::takeKey(ShadowMapKey& kept, const std::vector<Caster>& casters,
                     const Node::ShadowCaster& caster, const LightView& light) {
    ShadowMapKey& key = nextKey_;
    key.clear();
    key.add(light.view);
    key.add(light.projection);
    key.add(caster.eye);
    if (light.source) {
        key.add(light.source->getColor());
        key.add(light.source->getIntensity());
    }
    // Only the self map passes a volume, and it is nearVolume, so the members are read directly.
    // The caster map need not be redrawn for a change in it.
    if (caster.volume) {
        addTransform(key, nearVolume.frame);
        key.add(nearVolume.radius);
        key.add(nearVolume.halfLength);
    }
    for (const Caster& each : casters) {
        key.add(each.node);
        addTransform(key, each.node->getTransform(Node::SpaceWorld));
        each.entity->addCasterState(caster, key);
    }
    if (key == kept) return false;
    // The old key's bytes end up in nextKey_, where the next call clears them and can reuse the
    // storage.
    std::swap(key, kept);
    return true;
}

void Shadow::draw(const std::vector<Caster>& casters, const Node::ShadowCaster& caster) {
    for (const Caster& each : casters) each.entity->drawShadowCaster(caster);
}

void Shadow::finishDrawnMaps(std::span<Shadow* const> shadows) {
    struct Drawn {
        Shadow* shadow;
        Base::RCRef<IResTexture> target;
        Base::RCRef<IResTexture> scratch;
        Base::RCRef<IResTexture> map;
        bool caster;
        Base::RCRef<IResTexture> finished;
    };
    std::vector<Drawn> drawn;
    for (Shadow* shadow : shadows) {
        if (shadow->casterDrawn_)
            drawn.push_back({shadow, shadow->casterTarget_, shadow->casterScratch_,
                             shadow->casterMap, true, nullptr});
        if (shadow->selfDrawn_)
            drawn.push_back({shadow, shadow->selfTarget_, shadow->selfScratch_, shadow->selfMap,
                             false, nullptr});
        // Lowered as soon as the maps are listed, so a second call without a new build finds
        // nothing to do.
        shadow->casterDrawn_ = shadow->selfDrawn_ = false;
    }
    if (drawn.empty()) return;
    RENDER& render = *RENDER::instance();
    ITech* smoothing = technique(SceneSharedSlots::instance().techSmooth);
    render.pushRenderTarget(drawn.front().target, 0);
    render.pushDepthTarget(drawn.front().shadow->shared_->depth);
    IResTexture* depth = drawn.front().shadow->shared_->depth.get();
    for (Drawn& each : drawn) {
        Shadow& shadow = *each.shadow;
        // The depth target is switched only when the next shadow uses another shared one, that is,
        // another map size.
        if (shadow.shared_->depth.get() != depth) {
            depth = shadow.shared_->depth.get();
            render.setDepthTarget(shadow.shared_->depth);
        }
        // Without smoothing the drawn target itself is what gets copied.
        each.finished = each.target;
        if (smoothing && shadow.detail_ != 0 && each.scratch) {
            // Four bilinear taps half a texel off both ways: the 3 x 3 kernel [1 2 1] x [1 2 1].
            const auto size = float(shadow.mapSize_);
            // At size 128 the step is 0.5 / 128 = 0.0039, half a texel.
            const float step = 0.5f / size;
            render.setRenderTarget(each.scratch, 0);
            smoothing->setTexture("t0", each.target.get());
            smoothing->setVector3("texStep", {step, step, 0});
            drawRect(*smoothing, 0, 0, size, size, size);
            each.finished = each.scratch;
        } else if (each.caster) {
            // A caster map that is not smoothed still needs its own target bound for the border. A
            // self map gets no border, so nothing is bound for it.
            render.setRenderTarget(each.target, 0);
        }
        if (each.caster) shadow.drawBorder();
    }
    // Leaves the technique without a reference to the last map it read.
    if (smoothing) smoothing->setTexture("t0", nullptr);
    render.popDepthTarget();
    render.popRenderTarget();
    // After every draw, so that the rasteriser finishes the maps' passes once, not per copy.
    for (const Drawn& each : drawn)
        render.device()->copySurface(each.finished->getSurface(0, 0), each.map->getSurface(0, 0));
}

// Draws into whatever target is bound, so the caller binds the map first. At size 128 the strips
// cover rows 0 and 127 and columns 0 and 127, each one pixel wide. Without the technique the map
// stays unbordered.
void Shadow::drawBorder() {
    ITech* tech = technique(SceneSharedSlots::instance().techBorder);
    if (!tech) return;
    const auto size = float(mapSize_);
    drawRect(*tech, 0, 0, size, 1, size);
    drawRect(*tech, 0, size - 1, size, size, size);
    drawRect(*tech, 0, 0, 1, size, size);
    drawRect(*tech, size - 1, 0, size, size, size);
}

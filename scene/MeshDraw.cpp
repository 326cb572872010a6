/*
 * Draws a mesh in one of two ways: directly, with the view frustum and eye moved into mesh space,
 * or projected, through a DrawQueue built against a clip volume. Light passes and received shadows
 * take the projected way, while a shadow caster takes either, depending on whether it has a
 * volume. The draws share state through the GeoDrawState singleton: the casting flag has to be set
 * before the cull mode is chosen, and the joint palette is filled only around a direct draw.
 */
#include "core/base/Extents.h"
#include "render/DrawQueue.h"
#include "render/GeoClipVol.h"
#include "render/GeoSrv.h"
#include "render/IGEO.h"
#include "render/ILightSource.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "render/ShadowMapKey.h"
#include "scene/ANIMATION.h"
#include "scene/Mesh.h"
#include "scene/MeshLights.h"

#include <array>

namespace Node {

namespace {

GeoPlane geoPlane(const FrustumPlane& plane) { return {{plane.a, plane.b, plane.c}, plane.d}; }

// Restores the shadow-casting flag however the draw ends.
class ShadowCasting {
public:
    // The destructor writes false instead of the earlier value, so these objects must not be
    // nested.
    ShadowCasting() { GeoDrawState::instance().shadowCasting = true; }
    ~ShadowCasting() { GeoDrawState::instance().shadowCasting = false; }
    ShadowCasting(const ShadowCasting&) = delete;
    ShadowCasting& operator=(const ShadowCasting&) = delete;
};

}  // namespace

// A world point w = p M + t: n.w - d = (n M^T).p - (d - n.t).
GeoPlane Mesh::planeInMesh(const GeoPlane& plane, const ::Transform& toWorld) {
    // For a scale of 2 and a translation of (10,0,0), the world plane x = 14 becomes normal
    // (2,0,0) with d = 14 - 10 = 4, and after the rescaling below normal (1,0,0) with d = 2. Mesh
    // x = 2 does land on 2 * 2 + 10 = 14.
    GeoPlane local{plane.normal * toWorld.matrix.transposed(),
                   plane.d - plane.normal.dot(toWorld.translation)};
    const float length = local.normal.length();
    // A unit normal makes plane distances come out in mesh units. A matrix that flattens the
    // normal to zero leaves the plane unscaled, which avoids a division by zero.
    if (length > 0) local = {local.normal / length, local.d / length};
    return local;
}

bool Mesh::hasGeometry() const {
    return geometry_ && geometry_->geometry && geometry_->service;
}

// Conservative test: true means the bounding sphere lies wholly behind one of the first four
// planes, but false does not prove that the mesh is visible.
bool Mesh::isOutsideFrustum() {
    Extents bounds;
    getBounds(bounds, SpaceWorld, false);
    const Vector3& centre = bounds.transform.translation;
    // The half diagonal encloses the box whatever its rotation: half extents (3,4,0) give a radius
    // of 5.
    const float radius = bounds.halfExtents.length();
    const FrustumPlane* planes = RENDER::instance()->getFrustumPlanes();
    for (int i = 0; i < 4; ++i)
        if (geoPlane(planes[i]).distance(centre) < -radius) return true;
    return false;
}

// A mirrored world matrix, or a shadow-map pass, culls the other winding.
int32_t Mesh::applyCullMode(const ::Transform& world) {
    // Written as a negated comparison so that a zero or NaN determinant counts as mirrored too.
    const bool mirrored = !(world.matrix.determinant() > 0);
    // The two reasons cancel out: a mirrored mesh in a shadow-map pass culls counter-clockwise
    // again, like a plain mesh in a normal pass.
    const int32_t mode = mirrored != GeoDrawState::instance().shadowCasting
                             ? GeoSrv::cullClockwise
                             : GeoSrv::cullCounterClockwise;
    geometry_->service->setCullMode(mode);
    return mode;
}

// Requires hasGeometry() to hold, since the geometry and its service are dereferenced unchecked.
// The cull mode, transform and palette must be in place before drawParts.
void Mesh::drawDirect(const Vector3& eye) {
    const ::Transform& world = getTransform(SpaceWorld);
    applyCullMode(world);
    RENDER& render = *RENDER::instance();
    render.setTransform(0, world.toMatrix4());
    // The device skins the joints, except at the fixed-function level, where the parts are
    // skinned on the processor.
    GeoDrawState& state = GeoDrawState::instance();
    IAnim* animation = skinningAnimation();
    state.jointPalette = animation ? std::span<const Matrix4>(animation->getSkinMatrices())
                                   : std::span<const Matrix4>();
    std::array<GeoPlane, 4> planes;
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i] = planeInMesh(geoPlane(render.getFrustumPlanes()[i]), world);
    // The eye goes through the inverse world transform so that it shares the mesh space of the
    // planes.
    const ::Transform toMesh = world.inverse();
    IGEO& geometry = *geometry_->geometry;
    geometry.setService(geometry_->service.get());
    geometry.drawParts(planes,
                       render.getCapsLevel() == 0 ? state.jointPalette : std::span<const Matrix4>(),
                       eye * toMesh.matrix + toMesh.translation);
    // The palette is only a view of the animation's matrices, so it must not stay behind after the
    // draw.
    state.jointPalette = {};
}

// A skinned mesh driven as a whole takes its animation's joints.
IAnim* Mesh::skinningAnimation() const {
    // A mesh that names an animation object gets null here and is drawn without joints.
    return getAnim() && getAnimObject().empty() ? getAnim()->animation.get() : nullptr;
}

void Mesh::drawProjected(const GeoClipVol& volume, const Vector3& eye) {
    if (!hasGeometry()) return;
    const ::Transform& world = getTransform(SpaceWorld);
    // The mode is kept because the queue needs the same one that was just set on the service.
    const int32_t cullMode = applyCullMode(world);
    IGEO& geometry = *geometry_->geometry;
    geometry.setService(geometry_->service.get());
    DrawQueue queue;
    queue.addMesh(geometry, world, volume, eye, cullMode);
    queue.draw(*geometry_->service, *RENDER::instance(), world.toMatrix4());
}

// Draws only; the caller must already have bound the light with beginLightPass.
void Mesh::drawLightPass(ILightSource& light, float threshold, const Vector3& eye) {
    const int32_t type = light.getLightType();
    if (type != ILightSource::Point && type != ILightSource::Spot) return;
    GeoClipSphere reach;
    reach.radius = light.rangeFor(threshold);
    // Rejects a zero, negative or NaN radius, so a light too weak for the threshold costs no draw.
    if (!(reach.radius > 0)) return;
    reach.centre = light.getLightPosition(SpaceWorld);
    drawProjected(reach, eye);
}

void Mesh::drawStaticLightPasses(const RenderContext& context) {
    SceneMgr* scenes = SceneMgr::instance();
    if (!scenes) return;
    const float threshold = scenes->getLightThreshold() * 0.5f;
    for (int32_t i = 0; i < context.lightCount; ++i) {
        ILightSource& light = *context.lights[size_t(i)];
        const int32_t type = light.getLightType();
        // Tested before beginLightPass so that a skipped light changes no state.
        if (type != ILightSource::Point && type != ILightSource::Spot) continue;
        MeshLights::beginLightPass(light, context);
        drawLightPass(light, threshold, context.cameraPosition);
        MeshLights::end();
    }
}

void Mesh::drawShadowPasses(const RenderContext& context) {
    if (!context.element) return;
    for (const Base::RCRef<Shadow>& shadow : context.element->shadows) {
        MeshLights::beginShadowPass(*shadow);
        drawProjected(shadow->receiveVolume, context.cameraPosition);
        MeshLights::end();
    }
}

void Mesh::drawShadowCaster(const ShadowCaster& caster) {
    if (!hasGeometry()) return;
    // Must live across the draw below, because applyCullMode reads the flag while drawing.
    const ShadowCasting casting;
    if (caster.volume)
        drawProjected(*caster.volume, caster.eye);
    else
        drawDirect(caster.eye);
}

void Mesh::addCasterState(const ShadowCaster&, ShadowMapKey& key) {
    // Added even when null, so gaining, losing or swapping the geometry changes what goes into the
    // key.
    key.add(geometry_.get());
    if (!hasGeometry()) return;
    key.add(geometry_->geometry->editCount());
    // The current joint matrices go in as well, so a skinned mesh in a new pose contributes a
    // different key.
    if (IAnim* animation = skinningAnimation())
        key.add(std::span<const Matrix4>(animation->getSkinMatrices()));
}

}  // namespace Node

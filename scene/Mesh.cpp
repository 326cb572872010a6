/*
 * Ties a mesh node to geometry fetched from the resource cache by its names, and decides what is
 * drawn of it each frame. Full loads and scene payloads fetch the geometry; state reading restores
 * only names. Bounds, reflection kind and transparency are answered from the fetched resource,
 * with neutral answers while it is absent.
 */
#include "scene/Mesh.h"

#include "core/base/Extents.h"
#include "core/base/StreamEncoders.h"
#include "core/res/ResourceMgr.h"
#include "render/GeoSrv.h"
#include "render/IGEO.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "scene/MeshLights.h"

BASE_REGISTER_CLASS(Node::IVisEntity, "Node::IVisEntity", Node::ITransform)
BASE_REGISTER_CLASS(Node::IMesh, "Node::IMesh", Node::IVisEntity)
BASE_REGISTER_CLASS(Node::Mesh, "Mesh", Node::IMesh)

namespace Node {

namespace {

constexpr uint32_t drawnPickableQueryable = 7;

}  // namespace

void Mesh::create() {
    Transform::create();
    flags_ |= drawnPickableQueryable;
}

void Mesh::destroy() {
    Transform::destroy();
    geometry_ = nullptr;
}

void Mesh::loadGeometry() {
    geometry_ = ResourceMgr::instance().getGeo(lightName_.c_str(), "im\\", geoName_.c_str(),
                                               geoName2_.c_str());
}

void Mesh::load(aistream& in) {
    Transform::load(in);
    geoName_ = readName(in);
    geoName2_ = readName(in);
    // The light name comes last here; a scene payload does not contain it and receives it as an
    // argument instead.
    lightName_ = readName(in);
    loadGeometry();
}

void Mesh::save(aostream& out) {
    Transform::save(out);
    writeString(out, geoName_.c_str());
    writeString(out, geoName2_.c_str());
    writeString(out, lightName_.c_str());
}

// The light name is left out, and readState expects exactly these two names after the transform's
// state.
void Mesh::writeState(aostream& out) {
    Transform::writeState(out);
    writeString(out, geoName_.c_str());
    writeString(out, geoName2_.c_str());
}

void Mesh::readState(aistream& in) {
    Transform::readState(in);
    geoName_ = readName(in);
    geoName2_ = readName(in);
}

void Mesh::readScenePayload(aistream& in, const Base::Name& lightName) {
    geoName_ = readName(in);
    geoName2_ = readName(in);
    lightName_ = lightName;
    loadGeometry();
}

void Mesh::getBounds(Extents& out, int32_t space, bool) {
    // Reset first, so a mesh without geometry does not leave the caller's old box in place.
    out = Extents{};
    if (!geometry_ || !geometry_->geometry) return;
    const AgmHeader& header = geometry_->geometry->header();
    // The header stores the full size: a side of 4 gives a half extent of 2.
    out.halfExtents = header.size * 0.5f;
    out.transform.translation = header.centre;
    out.transform.flags = ::Transform::Translated;
    // The parent's space is reached through the node's local transform. Any other space leaves the
    // box in the mesh's own coordinates.
    if (space == SpaceWorld || space == SpaceParent)
        out = Extents::fromTransformedBox(
            out.halfExtents, getTransform(space == SpaceWorld ? SpaceWorld : SpaceLocal) *
                                 out.transform);
}

void Mesh::drawVisible(const RenderContext& context) {
    if (!(flags_ & FlagDrawn) || !isVisible() || !hasGeometry()) return;
    MeshLights::begin(context);
    if (!isOutsideFrustum()) drawDirect(context.cameraPosition);
    MeshLights::end();
    // Static surfaces get the shadows falling on them and their point and spot lights as extra
    // passes, even when culled: these may reach triangles the bounding sphere cannot speak for.
    const bool dynamic = context.element && (context.element->kind & 1);
    if (!dynamic) {
        drawShadowPasses(context);
        drawStaticLightPasses(context);
    }
}

int32_t Mesh::getReflectionKind() const {
    // Geometry may be present without a service, so both are checked before asking.
    return geometry_ && geometry_->service ? geometry_->service->reflectionKind() : 0;
}

bool Mesh::isTransparent() const {
    return geometry_ && geometry_->service && geometry_->service->isTransparent();
}

}  // namespace Node

#pragma once

#include "core/base/Name.h"
#include "core/res/ResourceTypes.h"
#include "render/GeoRecords.h"
#include "render/IDrawable.h"
#include "scene/Transform.h"

class GeoClipVol;
class IAnim;
struct RenderContext;

namespace Node {

class ILightSource;

// A node the scene manager draws.
class IVisEntity : public Transform, public IDrawable {
    BASE_OBJECT(IVisEntity)
public:
    virtual Base::RCRef<ResGeo> getGeometry() const = 0;

protected:
    explicit IVisEntity(NodeKind kind) : Transform(kind) {}
};

class IMesh : public IVisEntity {
    BASE_OBJECT(IMesh)
protected:
    explicit IMesh(NodeKind kind) : IVisEntity(kind) {}
};

// A loaded ".agm" mesh at its node's world transform. Its geometry comes from the resource cache
// under the key (instance = light name, textures "im\", geometry name, second name).
class Mesh final : public IMesh {
    BASE_OBJECT(Mesh)
public:
    Mesh() : IMesh(KindMesh) {}

    Base::RCRef<Base::Object> clone() const override { return new Mesh(*this); }

    // Drawn, pickable and queryable.
    void create() override;
    void destroy() override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    void writeState(aostream& out) override;
    // The geometry is not reloaded.
    void readState(aistream& in) override;
    // The geometry's box only, children not included; nothing without geometry.
    void getBounds(Extents& out, int32_t space, bool withChildren) override;

    // Nothing while the node is hidden or not drawn, or without geometry.
    void drawVisible(const RenderContext& context) override;
    // Also while the node is hidden or not drawn; culls the other winding.
    void drawShadowCaster(const ShadowCaster& caster) override;
    // The geometry, its edits and the skinned joints.
    void addCasterState(const ShadowCaster& caster, ShadowMapKey& key) override;
    int32_t getReflectionKind() const override;
    bool isTransparent() const override;
    Base::RCRef<ResGeo> getGeometry() const override { return geometry_; }

    const Base::Name& getGeoName() const { return geoName_; }
    const Base::Name& getGeoName2() const { return geoName2_; }
    const Base::Name& getLightName() const { return lightName_; }

    // The geometry's nearest hit, or its children's, when the node is pickable; 2.0 for none.
    float rayPick(const Vector3& from, const Vector3& to) override;
    // When the node is queryable, hands the collector the triangles of its geometry (in its own
    // space) within the sphere and the planes, then queries its children; false.
    bool querySphere(SphereQuery& query) override;
    // Draws only the triangles the volume reaches, grouped into one draw per material and pass,
    // seen from the eye (world).
    void drawProjected(const GeoClipVol& volume, const Vector3& eye);
    // A static surface's pass for a point or spot light bound in slot 0: the triangles within the
    // light's range for the threshold; no pass for other lights or a range of 0.
    void drawLightPass(ILightSource& light, float threshold, const Vector3& eye);
    // Each selected point or spot light of a static element bound in slot 0 and its pass drawn.
    void drawStaticLightPasses(const RenderContext& context);
    // The caster maps of the shadows falling on a static element, on the triangles they reach.
    void drawShadowPasses(const RenderContext& context);

protected:
    void readScenePayload(aistream& in, const Base::Name& lightName) override;

private:
    void loadGeometry();
    // A plane of the world in the mesh's space placed by toWorld, its normal of unit length.
    static GeoPlane planeInMesh(const GeoPlane& plane, const ::Transform& toWorld);
    bool hasGeometry() const;
    // The bounding sphere against the frustum's side planes; inside while they are unset.
    bool isOutsideFrustum();
    // Sets the service's cull mode for the world transform and the shadow pass; returns it.
    int32_t applyCullMode(const ::Transform& world);
    // All parts, at the world transform, seen from the eye.
    void drawDirect(const Vector3& eye);
    // The animation whose joints skin the mesh, when it is driven as a whole; else null.
    IAnim* skinningAnimation() const;

    Base::Name geoName_;
    Base::Name geoName2_;
    Base::RCRef<ResGeo> geometry_;
    Base::Name lightName_;
};

}  // namespace Node

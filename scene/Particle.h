#pragma once

#include "core/base/Color.h"
#include "core/base/Name.h"
#include "core/res/ResourceTypes.h"
#include "render/RTech.h"
#include "scene/Mesh.h"
#include "scene/ParticleVertices.h"



namespace Node {

class IParticle : public IVisEntity {
    BASE_OBJECT(IParticle)
protected:
    explicit IParticle(NodeKind kind) : IVisEntity(kind) {}
};

// A particle system drawn as textured, coloured, spinning quads through the "particle" technique.
// The node advances its own copy of the cached system every frame while it is enabled and keeps
// the world box of the live particles.
class Particle final : public IParticle {
    BASE_OBJECT(Particle)
public:
    Particle() : IParticle(KindParticle) {}
    Base::RCRef<Base::Object> clone() const override { return new Particle(*this); }

    void create() override;
    void destroy() override;
    void enable() override;
    void disable() override;
    void execute() override;
    // Makes this node the owner of the system's emitters and fields.
    void update(int32_t state) override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    void writeState(aostream& out) override;
    // The names only: nothing is rebound.
    void readState(aistream& in) override;
    void getBounds(Extents& out, int32_t space, bool withChildren) override;

    // Receives its scene's self shadow as a mesh of the scene would.
    void drawVisible(const RenderContext& context) override;
    // Whole: the shadow's volumes do not cut quads.
    void drawShadowCaster(const ShadowCaster& caster) override;
    // The particles, their order and how their quads are drawn.
    void addCasterState(const ShadowCaster& caster, ShadowMapKey& key) override;
    int32_t getReflectionKind() const override { return 0; }
    bool isTransparent() const override { return true; }
    // Particles have no mesh geometry.
    Base::RCRef<ResGeo> getGeometry() const override { return nullptr; }

    // Advances the system by dt and recomputes the bounds.
    void advance(float dt);
    // The world box of the live particles as of the last step.
    const Vector3& boundsMin() const { return boundsMin_; }
    const Vector3& boundsMax() const { return boundsMax_; }
    const Base::Name& getSystemName() const { return systemName_; }
    const Base::Name& getTextureName() const { return textureName_; }
    // Null when the system was not cached.
    IParticleSystem* system() const;
    void setAtlas(int32_t columns, int32_t rows) { atlas_ = {columns, rows}; }

    // The live particles as quads, drawn with the technique; nothing without one.
    void drawQuads(Tech* technique);

protected:
    void readScenePayload(aistream& in, const Base::Name& lightName) override;

private:
    void bindResources();
    void setOwners(ITransform* owner);

    Base::Name systemName_;
    Base::Name textureName_;
    Base::RCRef<Tech> techPlain_;
    Base::RCRef<Tech> techCast_;
    Base::RCRef<Tech> techReceive_;
    Base::RCRef<ResImage> texture_;
    Base::RCRef<ResParticle> particles_;
    ParticleVertices::Atlas atlas_;
    Vector3 boundsMin_;
    Vector3 boundsMax_;
};

// The ambient and second colours' scaling below shader model 2, by the scene manager's contrast;
// unscaled without a scene manager.
Color scaleLightColor(const Color& colour, float factor);

}  // namespace Node

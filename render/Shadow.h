#pragma once

#include "core/base/Matrix4.h"
#include "core/base/RCObject.h"
#include "core/base/Vector3.h"
#include "render/GeoClipVol.h"
#include "render/IDrawable.h"
#include "render/IResTexture.h"
#include "render/ShadowMapKey.h"

#include <memory>
#include <span>
#include <vector>

class SceneMgr;
struct FrustumPlane;

namespace Node {
class ILightSource;
class ITransform;
}  // namespace Node

// The soft shadow of one dynamic scene under the environment light: a caster map of its own
// silhouette, drawn onto the static surfaces within the receive volume, and a self map of the
// static occluders within the near volume, drawn onto the scene itself. Both are square maps seen
// from the light with one orthographic projection around the scene's root.
class Shadow final : public Base::RCObject {
public:
    // The depth target of one map size, shared by the shadows of that size.
    struct SharedTargets {
        Base::RCRef<IResTexture> depth;
    };

    // Reads "detail"/"shadows_detail" and makes the maps.
    Shadow();
    ~Shadow() override;

    // Refreshes the light direction, the root's bounds and both volumes.
    void prepare(Node::ILightSource& envLight, Node::ITransform& root);
    // Sets the texture matrix and draws each map whose key changed since it was drawn: a map of
    // a caster, occluders and light that have not moved is kept. finishDrawnMaps completes them.
    void build(const SceneMgr& scenes, Node::ITransform& root);
    // Smooths the maps that the shadows' builds drew (not at detail 0), each in one pass into its
    // scratch target, borders the caster maps and copies each into the map its receivers sample.
    static void finishDrawnMaps(std::span<Shadow* const> shadows);
    // Whether the scene, or the receive volume its shadow falls in, can show within the view's
    // four side planes. A shadow that cannot changes no pixel of the view.
    bool reachesView(const FrustumPlane* planes) const;

    // The targets shared by the shadows of that size; null when no shadow of it lives.
    static std::shared_ptr<SharedTargets> sharedTargets(int32_t mapSize);

    int32_t mapSize() const { return mapSize_; }
    int32_t detail() const { return detail_; }
    // The maps as last drawn, before they were finished.
    const Base::RCRef<IResTexture>& drawnCasterMap() const { return casterTarget_; }
    const Base::RCRef<IResTexture>& drawnSelfMap() const { return selfTarget_; }

    Vector3 direction;
    Vector3 position;
    float radius = 0;
    Matrix4 textureMatrix;  // camera space to map texture space, w in the third output
    // The finished maps the receivers sample. They are copies, never drawn into: the software
    // rasteriser cuts its scene in two wherever a texture is sampled that a pass still in its
    // queue draws into.
    Base::RCRef<IResTexture> selfMap;
    Base::RCRef<IResTexture> casterMap;
    GeoClipCapsule receiveVolume;
    GeoClipCapsule nearVolume;
    // Set each frame by the scene manager: off, the shadow is not built, and the view's receivers
    // do not get it.
    bool inView = true;

private:
    struct Caster {
        Node::ITransform* node;
        Node::IDrawable* entity;
    };

    // The light camera of both maps, and the light.
    struct LightView {
        const Matrix4& view;
        const Matrix4& projection;
        const Node::ILightSource* source;
    };

    // The drawn visible nodes of the root's tree, node before children.
    void collectCasters(Node::ITransform& node);
    // The static occluders' elements that the near volume reaches.
    void collectOccluders(const SceneMgr& scenes);
    // True when the map must be drawn: the key of what it would show now differs from the one
    // it was drawn with, which it then takes.
    bool takeKey(ShadowMapKey& kept, const std::vector<Caster>& casters,
                 const Node::ShadowCaster& caster, const LightView& light);
    static void draw(const std::vector<Caster>& casters, const Node::ShadowCaster& caster);
    // White strips along the edges of the current target.
    void drawBorder();

    int32_t mapSize_ = 0;
    int32_t detail_ = 0;
    std::shared_ptr<SharedTargets> shared_;
    // Where each map is drawn, and where it is smoothed into.
    Base::RCRef<IResTexture> casterTarget_;
    Base::RCRef<IResTexture> selfTarget_;
    Base::RCRef<IResTexture> casterScratch_;
    Base::RCRef<IResTexture> selfScratch_;
    bool casterDrawn_ = false;
    bool selfDrawn_ = false;
    std::vector<Caster> casters_;
    std::vector<Caster> occluders_;
    ShadowMapKey casterKey_;
    ShadowMapKey selfKey_;
    ShadowMapKey nextKey_;
};

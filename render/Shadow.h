#pragma once

#include "core/base/Matrix4.h"
#include "core/base/RCObject.h"
#include "core/base/Vector3.h"
#include "render/GeoClipVol.h"
#include "render/IResTexture.h"

#include <memory>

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
    // The depth and scratch targets of one map size, shared by the shadows of that size.
    struct SharedTargets {
        Base::RCRef<IResTexture> depth;
        Base::RCRef<IResTexture> scratch;
    };

    // Reads "detail"/"shadows_detail" and makes the maps.
    Shadow();
    ~Shadow() override;

    // Refreshes the light direction, the root's bounds and both volumes.
    void prepare(Node::ILightSource& envLight, Node::ITransform& root);
    // Renders both maps and sets the texture matrix.
    void build(const SceneMgr& scenes, Node::ITransform& root);
    // Whether the scene, or the receive volume its shadow falls in, can show within the view's
    // four side planes. A shadow that cannot changes no pixel of the view.
    bool reachesView(const FrustumPlane* planes) const;

    // The targets shared by the shadows of that size; null when no shadow of it lives.
    static std::shared_ptr<SharedTargets> sharedTargets(int32_t mapSize);

    int32_t mapSize() const { return mapSize_; }
    int32_t detail() const { return detail_; }

    Vector3 direction;
    Vector3 position;
    float radius = 0;
    Matrix4 textureMatrix;  // camera space to map texture space, w in the third output
    Base::RCRef<IResTexture> selfMap;
    Base::RCRef<IResTexture> casterMap;
    GeoClipCapsule receiveVolume;
    GeoClipCapsule nearVolume;
    // Set each frame by the scene manager: off, the shadow is not built, and the view's receivers
    // do not get it.
    bool inView = true;

private:
    // Blurs the map through the scratch target: a horizontal pass, then a vertical one.
    void smooth(IResTexture& map);
    void drawBorder();
    void drawCasters(Node::ITransform& node, const Vector3& eye);
    void drawOccluders(const SceneMgr& scenes, const Vector3& eye);

    int32_t mapSize_ = 0;
    int32_t detail_ = 0;
    std::shared_ptr<SharedTargets> shared_;
};

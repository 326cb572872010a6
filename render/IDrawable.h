#pragma once

#include "core/base/Vector3.h"

#include <cstdint>

class GeoClipVol;
class ShadowMapKey;
struct RenderContext;

namespace Node {

// What the shadow code draws a caster for: the light's eye and the shadow's reach, or none to
// draw it whole.
struct ShadowCaster {
    Vector3 eye;
    const GeoClipVol* volume = nullptr;
};

// What the scene manager and the shadows draw of a visible node. The scene graph's visible nodes
// implement it beside the node interface, which holds them alive.
class IDrawable {
public:
    virtual ~IDrawable() = default;

    // Draws the node for the scene manager's current element.
    virtual void drawVisible(const RenderContext& context) = 0;
    // Draws the node into a shadow map; a node that casts no shadow draws nothing.
    virtual void drawShadowCaster(const ShadowCaster&) {}
    // Adds to the key what that caster draw reads beside the node's world transform.
    virtual void addCasterState(const ShadowCaster&, ShadowMapKey&) {}
    // 0 none, 1 environment cube, 2 planar reflection.
    virtual int32_t getReflectionKind() const = 0;
    virtual bool isTransparent() const = 0;
};

}  // namespace Node

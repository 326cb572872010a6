#pragma once

#include "core/base/Vector3.h"

#include <cstdint>

struct RenderContext;
class Shadow;

namespace Node {

class ILightSource;

// The light state a mesh sets around its draws: device lights below shader model 2, named shader
// constants at it.
namespace MeshLights {

constexpr int32_t slotCount = 4;
// The renderer's texture transform 0, through which receivers look up their shadow map.
constexpr int32_t shadowTransform = 3;

// Binds the light (or, when null, a neutral one) to the slot; slot 0 also sets the light pass.
void bindLight(int32_t slot, ILightSource* light, const Vector3& elementPosition,
               const Vector3& cameraPosition);
// The shadow whose self map the element receives: its scene's, when the scene shadows itself and
// the sun is the element's strongest light; null otherwise.
const Shadow* receivedSelfShadow(const RenderContext& context);
// Before the base draw: a dynamic element's ambient and selected lights, a static element's
// environment pass.
void begin(const RenderContext& context);
// Before a static element's pass for one point or spot light: lighting on, the light in slot 0.
void beginLightPass(ILightSource& light, const RenderContext& context);
// Before a static element's pass for a shadow falling on it: its caster map and texture matrix.
void beginShadowPass(const Shadow& shadow);
// After the base draw or a light pass: lighting off, no ambient, no light pass, no shadow texture.
void end();

}  // namespace MeshLights

}  // namespace Node

#pragma once

#include "core/base/Color.h"
#include "core/base/Matrix4.h"
#include "core/base/Vector3.h"

#include <cstdint>

class IRender;

namespace Node {
class ILightSource;

// The vertex-light constants "lightDirVS1".."lightDirVS4" (and their position, colour,
// attenuation and spot companions) of the particle technique: light i of lights in slot i, the
// slots past count neutral. Positions and directions go to view space; below shader model 2 the
// colour passes through scaleLightColor with 0.5. at: where a directional light is taken to sit
// behind (the drawn node).
void bindParticleLights(IRender& render, ILightSource* const* lights, int32_t count, const Vector3& at,
                        Color (*scaleLightColor)(const Color&, float));

}  // namespace Node

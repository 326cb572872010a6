#pragma once

#include "core/base/Color.h"
#include "core/base/Vector3.h"

#include <array>
#include <cstdint>

namespace Node {

// The values of a light source, which the scene manager selects for each drawn element and the
// drawn nodes bind: ambient (0), directional (1), point (2) or spot (3), shining along its node's
// local z axis. The scene graph's light nodes implement it beside the node interface, which holds
// them alive.
class ILightSource {
public:
    enum Type : int32_t { Ambient = 0, Directional = 1, Point = 2, Spot = 3 };
    static constexpr float fullCone = 6.2831855f;

    virtual ~ILightSource() = default;

    virtual int32_t getLightType() const = 0;
    virtual Vector3 getLightPosition(int32_t space) = 0;
    virtual Vector3 getDirection(int32_t space) = 0;
    // Kept with the largest component at 1; the brightness is the intensity.
    virtual const Color& getColor() const = 0;
    virtual float getIntensity() const = 0;
    // Constant, linear and quadratic; kept non-negative.
    virtual const std::array<float, 3>& getAttenuation() const = 0;
    // Full angles in radians of the inner cone and of the outer one.
    virtual float getConeAngle() const = 0;
    virtual float getPenumbraAngle() const = 0;
    // Whether the light reaches the sphere with at least the threshold's intensity.
    virtual bool affectsSphere(const Vector3& centre, float radius, float threshold) = 0;
    virtual float intensityAt(const Vector3& point) = 0;
    // How far the intensity stays at or above the threshold; FLT_MAX for no limit.
    virtual float rangeFor(float threshold) = 0;
};

}  // namespace Node

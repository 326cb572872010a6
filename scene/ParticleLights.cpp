/*
 * Fills four fixed light slots of shader constants before particles are drawn. bindParticleLights
 * takes the view matrix from the render, gathers a slot's values in world space, moves position
 * and direction to view space with the two helpers and sends six constants under the names from
 * slotNames. Slots without a light are written too, so no light of an earlier call stays behind.
 */
#include "scene/ParticleLights.h"

#include "core/base/Name.h"
#include "render/ILightSource.h"
#include "render/IRender.h"
#include "render/ITransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Node {

namespace {

constexpr int32_t slotCount = 4;

struct SlotNames {
    Base::Name direction, position, colour, attenuation, spot0, spot1;
};

// Built on the first call and kept, so the strings are not joined again for later draws. Slots
// count from 0 but the names from 1: slot 0 is "lightDirVS1".
const std::array<SlotNames, slotCount>& slotNames() {
    static const std::array<SlotNames, slotCount> names = [] {
        std::array<SlotNames, slotCount> made;
        for (int32_t i = 0; i < slotCount; ++i) {
            const std::string index = std::to_string(i + 1);
            made[size_t(i)] = {Base::Name("lightDirVS" + index), Base::Name("lightPosVS" + index),
                               Base::Name("lightClrVS" + index), Base::Name("lightAttVS" + index),
                               Base::Name("lightSC0VS" + index), Base::Name("lightSC1VS" + index)};
        }
        return made;
    }();
    return names;
}

// Row vector times matrix, so the translation sits in row 3. There is no divide by w, which suits
// a view matrix but not a projection.
Vector3 pointTimes(const Vector3& p, const Matrix4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Leaves out row 3, as a direction must not move with the camera. The result is not normalised
// again.
Vector3 directionTimes(const Vector3& d, const Matrix4& m) {
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
            d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

}  // namespace

void bindParticleLights(IRender& render, ILightSource* const* lights, int32_t count, const Vector3& at,
                        Color (*scaleLightColor)(const Color&, float)) {
    Matrix4 view;
    render.getTransform(view, 1);
    const bool scaled = render.getCapsLevel() < 2;
    for (int32_t slot = 0; slot < slotCount; ++slot) {
        const SlotNames& names = slotNames()[size_t(slot)];
        // A null entry below count is treated like a slot past it.
        ILightSource* light = slot < count ? lights[slot] : nullptr;
        Vector3 direction{0, 0, 1}, position;
        Color colour;
        std::array<float, 3> attenuation{1, 0, 0};
        float spot0 = 2, spot1 = 1;
        if (light) {
            direction = light->getDirection(SpaceWorld);
            // With at in the origin and direction (0, 0, 1) the light is put at (0, 0, -1000).
            position = light->getLightType() == 1 ? at - direction * 1000
                                                  : light->getLightPosition(SpaceWorld);
            colour = light->getColor().scale(light->getIntensity());
            if (scaled) colour = scaleLightColor(colour, 0.5f);
            attenuation = light->getAttenuation();
            if (light->getLightType() == 3) {
                // For the cosine c of an angle off the axis, (c + spot0) * spot1 is 0 at half the
                // penumbra angle and 1 at half the cone angle. The defaults 2 and 1 give at least
                // 1 for any c, so other lights get no cone.
                const float outer = std::cos(light->getPenumbraAngle() / 2);
                spot0 = -outer;
                spot1 = 1 / (std::cos(light->getConeAngle() / 2) - outer);
            }
        }
        position = pointTimes(position, view);
        direction = directionTimes(direction, view);
        render.setGlobalVector3(names.direction, direction);
        render.setGlobalVector3(names.position, position);
        render.setGlobalVector4(names.colour, colour.a, colour.r, colour.g, colour.b);
        render.setGlobalVector3(names.attenuation, {attenuation[0], attenuation[1], attenuation[2]});
        render.setGlobalFloat(names.spot0, spot0);
        render.setGlobalFloat(names.spot1, spot1);
    }
}

}  // namespace Node

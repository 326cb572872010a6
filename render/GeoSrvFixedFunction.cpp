// What a mesh draw adds below shader model 2: the device material its lighting reads, and at the
// fixed-function level the reflection pass.
#include "render/GeoSrv.h"

#include "core/base/Color.h"
#include "render/IRender.h"
#include "render/RENDER.h"
#include "render/RTech.h"

namespace {

constexpr int32_t worldTransform = 0, viewTransform = 1, texture0Transform = 3;

bool holds(const GeoMaterial& material, int32_t slot) {
    return material.slots[size_t(slot)].reference != -1;
}

}  // namespace

void GeoSrv::setDeviceMaterial(const GeoMaterial& material) const {
    Platform::GraphicsDevice* device = RENDER::instance() ? RENDER::instance()->device() : nullptr;
    if (!device) return;
    Platform::MaterialDesc desc;
    const float factor = material.diffuseFactor;
    if (hasVertexColours_) {
        for (int c = 0; c < 4; ++c) desc.diffuse[c] = desc.ambient[c] = factor;
    } else {
        // The ambient light reaches a surface as its diffuse light does: faces turned from
        // every light are lit by it, as the shader-model-2 meshes are.
        const bool textured = holds(material, GeoMaterial::base);
        for (int c = 0; c < 3; ++c)
            desc.diffuse[c] = desc.ambient[c] =
                textured ? factor : material.diffuse[size_t(c)] * factor;
        desc.diffuse[3] = desc.ambient[3] = 1;
    }
    device->setMaterial(desc);
}

// The device's lights colour such a mesh through its device material: the technique's own
// colour is cut to a tenth, grey for a textured material, and keeps the opacity.
void GeoSrv::setFixedFunctionColour(ITech& technique, const GeoMaterial& material) const {
    constexpr float share = 0.1f;
    Color colour{material.opacity, share, share, share};
    if (!holds(material, GeoMaterial::base)) {
        colour.r = material.diffuse[0] * share;
        colour.g = material.diffuse[1] * share;
        colour.b = material.diffuse[2] * share;
    }
    technique.setInt("opacDiffColor", int32_t(colour.saturate().toUInt32()));
}

bool GeoSrv::hasReflectionPass(const GeoMaterial& material) const {
    return render_.getCapsLevel() == 0 && holds(material, GeoMaterial::reflection);
}

// Stage 0's coordinates are camera-space directions; its transform turns them back by the
// rotation of world x view (of the view alone for a textured material), without translation.
void GeoSrv::drawReflectionPass(Tech& secondPass, Tech* cull, const GeoMaterial& material,
                                int32_t baseVertex, int32_t vertexCount, int32_t firstTriangle,
                                int32_t triangleCount) {
    Matrix4 saved, world, view;
    render_.getTransform(saved, texture0Transform);
    render_.getTransform(world, worldTransform);
    render_.getTransform(view, viewTransform);
    const Matrix4 turn = holds(material, GeoMaterial::base) ? view : world * view;
    Matrix4 rotation = Matrix4::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) rotation.m[row][column] = turn.m[column][row];
    render_.setTransform(texture0Transform, rotation);
    secondPass.apply(0, false);
    if (cull) cull->apply(0, false);
    render_.drawIndexed(0, baseVertex, uint32_t(3 * firstTriangle), uint32_t(triangleCount),
                        uint32_t(vertexCount));
    ++GeoDrawState::instance().drawCount;
    GeoDrawState::instance().triangleCount += triangleCount;
    render_.setTransform(texture0Transform, saved);
}

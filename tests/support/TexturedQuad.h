#pragma once

#include "platform/GraphicsDevice.h"
#include "render/RENDER.h"

#include <memory>

// Shaders that draw untransformed {x, y, z, u, v} vertices with the texture of sampler 0, set on
// the device with culling and depth off: a textured quad lands where its positions say.
struct TexturedQuadShaders {
    std::unique_ptr<Platform::Shader> vertex, pixel;

    void use(RENDER& render) {
        Platform::GraphicsDevice& device = *render.device();
        vertex = device.createVertexShader(
            "layout(location = ATTR_POSITION) in vec3 position;\n"
            "layout(location = ATTR_TEXCOORD0) in vec2 uv;\n"
            "out vec2 texcoord;\n"
            "void main() { gl_Position = vec4(position, 1.0); texcoord = uv; }\n");
        pixel = device.createPixelShader(
            "uniform sampler2D s0;\n"
            "in vec2 texcoord;\n"
            "out vec4 colour;\n"
            "void main() { colour = texture(s0, texcoord); }\n");
        device.setVertexShader(vertex.get());
        device.setPixelShader(pixel.get());
        device.setFvf(Platform::Fvf::Xyz | (1 << Platform::Fvf::TexCountShift));
        device.setRenderState(Platform::RenderState::CullMode, Platform::CullNone);
        device.setRenderState(Platform::RenderState::ZEnable, 0);
        render.setVertexStride(20);
    }
};

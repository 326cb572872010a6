// The GL device counts what it has made and lets the framebuffers and programs of dead surfaces
// and shaders go, so that techniques and targets made again and again leave nothing behind.
#include "render/RENDER.h"
#include "support/DeviceTexture.h"
#include "support/GLRenderDevice.h"

#include <gtest/gtest.h>

#include <memory>

TEST(GLLiveObjects, ProgramsAndFramebuffersGoWithTheirShadersAndSurfaces) {
    GLRenderDevice gl;
    RENDER* render = gl.open(16, 16);
    if (!render) GTEST_SKIP() << "no OpenGL 3.3 context";
    Platform::GraphicsDevice& device = *render->device();
    // Opening the renderer may already have made objects, so later counts are compared with this
    // one and not with zero.
    const Platform::DeviceObjectCounts before = device.liveObjects();
    {
        // The block's end destroys the target and both shaders, ahead of the last count.
        Base::RCRef<IResTexture> target = makeTarget(device, 16);
        auto vertexShader = device.createVertexShader(
            "layout(location = ATTR_POSITION) in vec3 position;\n"
            "void main() { gl_Position = vec4(position, 1.0); }\n");
        auto pixelShader = device.createPixelShader(
            "out vec4 colour;\n"
            "void main() { colour = vec4(1.0); }\n");
        render->pushRenderTarget(target, 0);
        device.setVertexShader(vertexShader.get());
        device.setPixelShader(pixelShader.get());
        device.setFvf(Platform::Fvf::Xyz);
        render->setVertexStride(12);
        const float triangle[9] = {-1, -1, 0.5f, 1, -1, 0.5f, 0, 1, 0.5f};
        // The draw brings the two shaders and the target together, which calls for one program and
        // one framebuffer. The stride of 12 is three floats a vertex.
        render->drawUP(0, 1, triangle);
        render->popRenderTarget();
        // The device was given raw pointers, so the shaders are unset before they are destroyed.
        device.setVertexShader(nullptr);
        device.setPixelShader(nullptr);

        const Platform::DeviceObjectCounts drawn = device.liveObjects();
        EXPECT_EQ(drawn.textures, before.textures + 1);
        EXPECT_EQ(drawn.shaders, before.shaders + 2);
        EXPECT_EQ(drawn.programs, before.programs + 1);
        EXPECT_EQ(drawn.framebuffers, before.framebuffers + 1);
    }
    // All the counts must be back where they began: the program and the framebuffer went too,
    // though the test never released them itself.
    EXPECT_EQ(device.liveObjects(), before);
    gl.close();
}

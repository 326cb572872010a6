/*
 * Draws quads and points into a 32 by 32 window through the fixed-function side of a
 * Direct3D-style device running on OpenGL, then reads single pixels back and compares them with
 * colours worked out by hand. The fixture opens a device for each test, and its helpers upload
 * textures, draw vertex lists and read pixels. Most checks sit in a table whose entries set
 * states, draw, and name the colour expected at the centre. Separate tests follow for what one
 * centre pixel cannot show, such as points, depth bias and stencil. The key test needs no device
 * and compares generated-code keys directly.
 */
#include "platform/GLFixedFunction.h"
#include "platform/GLFunctions.h"
#include "support/GLDeviceFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Platform;

// The pixel positions in the point and flat shading tests are written for this size, so a change
// here means working those out again.
constexpr int32_t screenSize = 32;
// No channel is zero or full except alpha, so a draw that was rejected, moved away or blended can
// be told from one that gave black.
constexpr uint32_t background = 0xff102030;

// Render and sampler states are 32-bit words, so a float-valued state is passed as its bit pattern
// and not converted: 1.0f goes in as 0x3f800000, not as 1.
uint32_t asWord(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Pre-transformed vertex: screen position, reciprocal w, diffuse, specular, two coordinates.
struct ScreenVertex {
    // The member order is the order the vertex format implies, with no padding: 16 + 4 + 4 + 8 =
    // 32 bytes, which draw passes as the stride.
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
// The count of coordinate sets is a number shifted into place, not a flag, hence the 1 here and
// the 2 in the lit format.
constexpr uint32_t screenFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Specular | (1 << Fvf::TexCountShift);

// Untransformed vertex with a normal and two coordinate sets.
struct LitVertex {
    // 12 bytes of position, 12 of normal, 4 of colour and 16 for the two coordinate sets make a
    // stride of 44.
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};
constexpr uint32_t litFvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | (2 << Fvf::TexCountShift);

// Whole-screen quads as two triangles, clockwise on the screen.
std::vector<ScreenVertex> screenQuad(uint32_t diffuse, uint32_t specular = 0, float u = 0,
                                     float v = 0) {
    float s = float(screenSize);
    // Every corner gets the same u and v, so the whole quad samples one point of a texture. Cases
    // that need a gradient overwrite u afterwards.
    ScreenVertex corners[4] = {{0, 0, 0.5f, 1, diffuse, specular, u, v},
                               {s, 0, 0.5f, 1, diffuse, specular, u, v},
                               {s, s, 0.5f, 1, diffuse, specular, u, v},
                               {0, s, 0.5f, 1, diffuse, specular, u, v}};
    // Corner 0 opens both triangles, so indices 0 and 3 are the first vertices that flat shading
    // takes its colour from.
    return {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
}

// In clip space under identity transforms, facing the viewer (normal toward -z).
std::vector<LitVertex> litQuad(uint32_t diffuse, float u1 = 0) {
    // Here y points up, so the first corner is again the top left one. Depth is 0.5, the value the
    // fog and light distances are worked out from.
    LitVertex corners[4] = {{-1, 1, 0.5f, 0, 0, -1, diffuse, 0, 0, u1, 0},
                            {1, 1, 0.5f, 0, 0, -1, diffuse, 0, 0, u1, 0},
                            {1, -1, 0.5f, 0, 0, -1, diffuse, 0, 0, u1, 0},
                            {-1, -1, 0.5f, 0, 0, -1, diffuse, 0, 0, u1, 0}};
    return {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
}

// Fields not set here keep the defaults of LightDesc, the direction among them. The directional
// cases expect full brightness on a normal toward -z, so that default has to point along +z.
LightDesc whiteLight(LightType type) {
    LightDesc light;
    light.type = type;
    for (int i = 0; i < 4; ++i) light.diffuse[i] = light.specular[i] = 1.0f;
    light.range = 100.0f;
    return light;
}

// The helpers are public because the table's lambdas call them from outside the class.
class GLFixedFunctionTest : public GLDeviceFixture {
public:
    // Read once, in SetUp. A derived fixture has to change it in its constructor, which GoogleTest
    // runs before SetUp.
    Format depthFormat = Format::D24S8;

    void SetUp() override {
        openDevice(screenSize, depthFormat);
        // openDevice can leave the pointer null, and the states below need a device.
        if (!device) return;
        // Quads with reversed winding must be drawn too: the two-sided stencil test relies on
        // them.
        device->setRenderState(RenderState::CullMode, CullNone);
        // Quads share the depth 0.5, so with the depth test off a later draw is not held back by
        // an earlier one. The depth bias test turns it on again.
        device->setRenderState(RenderState::ZEnable, 0);
        // Clears only the colour. A test that uses depth or stencil has to clear those itself
        // before drawing.
        device->clear(ClearTarget, background, 1, 0);
    }

    void TearDown() override {
        // Shaders and textures were created by the device, so they are released while it still
        // exists.
        shaders.clear();
        textures.clear();
        device.reset();
    }

    // A texture of one row of texels (A8R8G8B8) a level on the stage.
    void useTexture(uint32_t stage, std::vector<std::vector<uint32_t>> levels) {
        TextureDesc desc;
        // The first level gives the width, so there must be at least one. Later levels must hold
        // the halved number of texels: {{a, a}, {b}} is a width of 2 with a second level of 1.
        desc.width = int32_t(levels[0].size());
        desc.height = 1;
        desc.levels = int32_t(levels.size());
        // The texels are written to a system memory copy first. The texture that is drawn with has
        // the same description apart from this flag and is filled from the copy by updateTexture.
        desc.systemMemory = true;
        auto memory = device->createTexture(desc);
        for (int32_t level = 0; level < desc.levels; ++level) {
            int32_t pitch = 0, slice = 0;
            // A level has a single row, so the pitch plays no part and one copy of 4 bytes a texel
            // fills it.
            std::memcpy(memory->lock(level, 0, pitch, slice), levels[size_t(level)].data(),
                        levels[size_t(level)].size() * 4);
            memory->unlock(level, 0);
        }
        desc.systemMemory = false;
        // setTexture is given a bare pointer, so the fixture keeps the texture until TearDown. The
        // system memory copy may go at the end of this function, once the update has been made.
        textures.push_back(device->createTexture(desc));
        device->updateTexture(memory.get(), textures.back().get());
        device->setTexture(stage, textures.back().get());
    }

    template <typename Vertex>
    void draw(const std::vector<Vertex>& vertices, uint32_t fvf) {
        // The format has to describe Vertex exactly, since the stride is taken from sizeof(Vertex)
        // and nothing here compares the two.
        device->setFvf(fvf);
        // Three vertices make a triangle, so the six of a quad give 2. A remainder would be
        // dropped by the division.
        device->drawPrimitiveUP(PrimitiveType::TriangleList, uint32_t(vertices.size() / 3),
                                vertices.data(), sizeof(Vertex));
    }

    uint32_t pixel(int32_t x = screenSize / 2, int32_t y = screenSize / 2) {
        // Reads the whole back buffer for one pixel and indexes it row by row: the default (16,
        // 16) is element 16 * 32 + 16 = 528.
        return device->readPixels(device->backBuffer())[size_t(y * screenSize + x)];
    }

    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Shader>> shaders;
};

// Each channel within one step of 255 (Mesa rounds differently from the original hardware).
void expectColour(uint32_t actual, uint32_t expected) {
    // Goes through blue, green, red and alpha a byte at a time and accepts a difference of up to
    // 2, so 0x7f or 0x82 passes for 0x80. The checks do not stop at the first failure, so each
    // channel that is off is reported.
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_LE(std::abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)), 2)
            << std::hex << "actual " << actual << ", expected " << expected;
}

struct DrawCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Sets the states and draws, but does not check anything. The parameterised test reads the
    // pixel afterwards.
    std::function<void(GLFixedFunctionTest&, GraphicsDevice&)> draw;
    uint32_t expected;
};

}  // namespace

// Each table entry runs as a test of its own with a new fixture and device, so states set by one
// entry do not reach the next.
class GLFixedFunctionDraws : public GLFixedFunctionTest,
                             public testing::WithParamInterface<DrawCase> {};

TEST_P(GLFixedFunctionDraws, GiveTheExpectedPixel) {
    GetParam().draw(*this, *device);
    expectColour(pixel(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, GLFixedFunctionDraws,
    testing::Values(
        DrawCase{"PretransformedVertexColour",
                 [](auto& test, auto&) { test.draw(screenQuad(0xff336699), screenFvf); },
                 0xff336699},
        DrawCase{"TransformedUnlit",
                 [](auto& test, auto& device) {
                     // With lighting off the vertex colour goes through unchanged. With it on and
                     // no light enabled the green would be lost.
                     device.setRenderState(RenderState::Lighting, 0);
                     test.draw(litQuad(0xff00ff00), litFvf);
                 },
                 0xff00ff00},
        DrawCase{"WorldTransformMovesTheQuadAway",
                 [](auto& test, auto& device) {
                     device.setRenderState(RenderState::Lighting, 0);
                     // Vectors are rows, so the translation stands in the last row: x runs from 2
                     // to 4 after it, wholly outside the clip range of -1 to 1.
                     const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
                     device.setTransform(TransformType::World, world);
                     test.draw(litQuad(0xff00ff00), litFvf);
                 },
                 background},
        DrawCase{"DirectionalLightOnMaterial",
                 [](auto& test, auto& device) {
                     device.setLight(0, whiteLight(LightType::Directional));
                     device.lightEnable(0, true);
                     // Takes the diffuse colour from the material. The vertices are green and the
                     // material is red, so the result shows which one was used.
                     device.setRenderState(FixedState::DiffuseMaterialSource, SourceMaterial);
                     MaterialDesc material;
                     material.diffuse[1] = material.diffuse[2] = 0;
                     device.setMaterial(material);
                     test.draw(litQuad(0xff00ff00), litFvf);
                 },
                 0xffff0000},
        DrawCase{"VertexColourAsDiffuseSourceWithAmbient",
                 [](auto& test, auto& device) {
                     LightDesc light = whiteLight(LightType::Directional);
                     // This halves the light's alpha as well, yet the expected alpha stays 0xff:
                     // it comes from the diffuse colour, not from the light.
                     for (float& channel : light.diffuse) channel = 0.5f;
                     device.setLight(0, light);
                     device.lightEnable(0, true);
                     // The ambient term adds 0x20 to red and green although the vertices are pure
                     // blue, so it is not multiplied by the vertex colour. Blue gets 0x20 plus
                     // half of 255, about 0xa0.
                     device.setRenderState(RenderState::Ambient, 0x00202020);
                     test.draw(litQuad(0xff0000ff), litFvf);
                 },
                 0xff202000 | (0x20 + 0x80)},
        DrawCase{"PointLightBeyondItsRangeLeavesAmbient",
                 [](auto& test, auto& device) {
                     LightDesc light = whiteLight(LightType::Point);
                     // The quad lies at z = 0.5, so the light is at least 10.5 units away and its
                     // range of 5 does not reach. Only the ambient 0x40 is left.
                     light.position[2] = -10;
                     light.range = 5;
                     // Index 3 is used with lights 0 to 2 never set, so enabled lights need not
                     // start at 0 or be contiguous.
                     device.setLight(3, light);
                     device.lightEnable(3, true);
                     device.setRenderState(RenderState::Ambient, 0x00404040);
                     test.draw(litQuad(0xffffffff), litFvf);
                 },
                 0xff404040},
        DrawCase{"PointLightAttenuation",
                 [](auto& test, auto& device) {
                     LightDesc light = whiteLight(LightType::Point);
                     // Ten units in front of the quad: at each corner d = sqrt(102), so
                     // 1 / (0.2 d) times the cosine 10 / d gives 0.49.
                     light.position[2] = -9.5f;
                     // Drops the constant term, so that the factor is 1 / (0.2 d) alone. 0.49 *
                     // 255 is about 125, or 0x7d.
                     light.attenuation[0] = 0;
                     light.attenuation[1] = 0.2f;
                     device.setLight(0, light);
                     device.lightEnable(0, true);
                     test.draw(litQuad(0xffffffff), litFvf);
                 },
                 0xff7d7d7d},
        DrawCase{"SpotLightOutsideItsCone",
                 [](auto& test, auto& device) {
                     LightDesc light = whiteLight(LightType::Spot);
                     // The light shines along +z from x = 5, one unit in front of the quad. The
                     // nearest edge is 4 units to the side, about 76 degrees off the axis and far
                     // outside a cone of 0.2 radians.
                     light.position[0] = 5;
                     light.position[2] = -0.5f;
                     light.innerAngle = 0.1f;
                     light.outerAngle = 0.2f;
                     light.falloff = 1;
                     device.setLight(0, light);
                     device.lightEnable(0, true);
                     test.draw(litQuad(0xffffffff), litFvf);
                 },
                 0xff000000},
        DrawCase{"SpecularHighlightAdded",
                 [](auto& test, auto& device) {
                     device.setLight(0, whiteLight(LightType::Directional));
                     device.lightEnable(0, true);
                     device.setRenderState(FixedState::SpecularEnable, 1);
                     // With a viewer at infinity the view direction is the same at each vertex.
                     // The half vector then equals the normal, and 1 to the power 8 is still 1, so
                     // the highlight has full strength.
                     device.setRenderState(FixedState::LocalViewer, 0);
                     device.setRenderState(FixedState::DiffuseMaterialSource, SourceMaterial);
                     MaterialDesc material;
                     // Black diffuse leaves the specular blue as the only source of colour. Alpha
                     // is put back to 1 on the next line because the pixel's alpha comes from the
                     // diffuse material.
                     for (float& channel : material.diffuse) channel = 0;
                     material.diffuse[3] = 1;
                     material.specular[2] = 1;
                     material.power = 8;
                     device.setMaterial(material);
                     test.draw(litQuad(0xffffffff), litFvf);
                 },
                 0xff0000ff},
        DrawCase{"TextureModulatesDiffuse",
                 [](auto& test, auto&) {
                     // No stage state is set, so this also checks the default operation of stage
                     // 0: 0x80 times a green texel leaves 0x80 in green only.
                     test.useTexture(0, {{0xff00ff00}});
                     test.draw(screenQuad(0xff808080), screenFvf);
                 },
                 0xff008000},
        DrawCase{"TextureFactorSelected",
                 [](auto& test, auto& device) {
                     device.setRenderState(FixedState::TextureFactor, 0xff123456);
                     // The vertices are white, so the expected colour can only come from the
                     // factor.
                     device.setTextureStageState(0, StageState::ColorArg1, TextureArg::Factor);
                     device.setTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
                     test.draw(screenQuad(0xffffffff), screenFvf);
                 },
                 0xff123456},
        DrawCase{"ComplementedArgumentAndAddSigned",
                 [](auto& test, auto& device) {
                     // An argument plus its complement is 1 in each channel, and AddSigned
                     // subtracts a half: for green 0 + 255 - 128, for blue 0xbf + 0x40 - 128. The
                     // grey is therefore the same for any diffuse colour.
                     device.setTextureStageState(0, StageState::ColorArg1,
                                                 TextureArg::Diffuse | TextureArg::Complement);
                     device.setTextureStageState(0, StageState::ColorArg2, TextureArg::Diffuse);
                     device.setTextureStageState(0, StageState::ColorOp, TextureOp::AddSigned);
                     test.draw(screenQuad(0xff00ff40), screenFvf);
                 },
                 0xff808080},
        DrawCase{"SecondStageReadsTheTemporaryRegister",
                 [](auto& test, auto& device) {
                     device.setTextureStageState(0, StageState::ColorArg1, TextureArg::Diffuse);
                     device.setTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
                     // Sends red to the temporary register instead of the current one, so stage 1
                     // finds it only by naming Temp.
                     device.setTextureStageState(0, StageState::ResultArg, TextureArg::Temp);
                     device.setRenderState(FixedState::TextureFactor, 0xff0000ff);
                     device.setTextureStageState(1, StageState::ColorArg1, TextureArg::Temp);
                     device.setTextureStageState(1, StageState::ColorArg2, TextureArg::Factor);
                     // Setting an operation is what switches stage 1 on. It adds the blue factor
                     // to the red in the register and gives magenta.
                     device.setTextureStageState(1, StageState::ColorOp, TextureOp::Add);
                     test.draw(screenQuad(0xffff0000), screenFvf);
                 },
                 0xffff00ff},
        DrawCase{"TextureTransformPicksTheOtherTexel",
                 [](auto& test, auto& device) {
                     test.useTexture(0, {{0xffff0000, 0xff00ff00}});
                     // A two-component coordinate enters the matrix as (u, v, 1), so the shift
                     // stands in the third row, not the fourth: 0.25 + 0.5 = 0.75, the centre of
                     // the green texel.
                     const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1};
                     device.setTransform(TransformType::Texture0, shift);
                     device.setTextureStageState(0, StageState::TextureTransformFlags, 2);
                     test.draw(screenQuad(0xffffffff, 0, 0.25f, 0.5f), screenFvf);
                 },
                 0xff00ff00},
        DrawCase{"ProjectedCoordinatesAreDivided",
                 [](auto& test, auto& device) {
                     test.useTexture(0, {{0xffff0000, 0xff00ff00}});
                     // u' = u, v' = 1, w' = 2: the coordinate becomes (u / 2, 0.5).
                     const float matrix[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 1};
                     device.setTransform(TransformType::Texture0, matrix);
                     // The 3 is the number of coordinates kept, and the flag divides by the last
                     // of them: 1.5 / 2 = 0.75, the green texel.
                     device.setTextureStageState(0, StageState::TextureTransformFlags,
                                                 3 | textureTransformProjected);
                     test.draw(screenQuad(0xffffffff, 0, 1.5f, 0), screenFvf);
                 },
                 0xff00ff00},
        DrawCase{"CoordinateIndexTakesTheSecondSet",
                 [](auto& test, auto& device) {
                     device.setRenderState(RenderState::Lighting, 0);
                     test.useTexture(0, {{0xffff0000, 0xff00ff00}});
                     // Set 0 has u = 0, which would give red. Set 1 has 0.75 and gives green.
                     device.setTextureStageState(0, StageState::TexCoordIndex, 1);
                     test.draw(litQuad(0xffffffff, 0.75f), litFvf);
                 },
                 0xff00ff00},
        DrawCase{"CameraSpaceNormalAsCoordinate",
                 [](auto& test, auto& device) {
                     device.setRenderState(RenderState::Lighting, 0);
                     test.useTexture(0, {{0xffff0000, 0xff00ff00}});
                     // The normal's -z becomes u through the texture matrix: u = -nz = 1 -> 0.75.
                     const float matrix[16] = {0, 0, 0, 0, 0, 0, 0, 0, -0.25f, 0, 0, 0,
                                               0.5f, 0, 0, 1};
                     device.setTransform(TransformType::Texture0, matrix);
                     // A generated coordinate has three components and the 1 follows as the
                     // fourth, so here the offset is in the last row: -1 * -0.25 + 0.5 = 0.75.
                     device.setTextureStageState(0, StageState::TextureTransformFlags, 2);
                     device.setTextureStageState(0, StageState::TexCoordIndex,
                                                 TexCoordGen::CameraSpaceNormal);
                     test.draw(litQuad(0xffffffff), litFvf);
                 },
                 0xff00ff00},
        DrawCase{"MaxMipLevelSkipsTheLargestLevel",
                 [](auto& test, auto& device) {
                     // The levels differ in colour, so the pixel tells which one was sampled: red
                     // for the 2-texel level, green for the 1-texel one.
                     test.useTexture(0, {{0xffff0000, 0xffff0000}, {0xff00ff00}});
                     device.setSamplerState(0, SamplerState::MipFilter, FilterPoint);
                     // Names the largest level that may be used. The constant coordinate magnifies
                     // the texture and would otherwise choose level 0, as the case without bias
                     // shows.
                     device.setSamplerState(0, SamplerState::MaxMipLevel, 1);
                     test.draw(screenQuad(0xffffffff), screenFvf);
                 },
                 0xff00ff00},
        DrawCase{"MipLodBiasReachesTheSmallerLevel",
                 [](auto& test, auto& device) {
                     test.useTexture(0, {{0xffff0000, 0xffff0000}, {0xff00ff00}});
                     device.setSamplerState(0, SamplerState::MipFilter, FilterPoint);
                     // -4 + 6 = 2, which is beyond the last level and is clamped to level 1.
                     device.setSamplerState(0, SamplerState::MipMapLodBias, asWord(6.0f));
                     // Two texels across the screen: a level of detail of -4 before the bias.
                     std::vector<ScreenVertex> quad = screenQuad(0xffffffff);
                     // Makes u run from 0 to 1 across the screen. A constant u has no rate of
                     // change, so there would be no finite level of detail for the bias to act on.
                     for (ScreenVertex& vertex : quad) vertex.u = vertex.x / float(screenSize);
                     test.draw(quad, screenFvf);
                 },
                 0xff00ff00},
        DrawCase{"WithoutBiasTheLargestLevelIsDrawn",
                 [](auto& test, auto& device) {
                     test.useTexture(0, {{0xffff0000, 0xffff0000}, {0xff00ff00}});
                     device.setSamplerState(0, SamplerState::MipFilter, FilterPoint);
                     // Anisotropic filtering must not move sampling off the largest level when the
                     // texture is magnified.
                     device.setSamplerState(0, SamplerState::MaxAnisotropy, 4);
                     test.draw(screenQuad(0xffffffff), screenFvf);
                 },
                 0xffff0000},
        DrawCase{"AlphaTestRejects",
                 [](auto& test, auto& device) {
                     device.setRenderState(RenderState::AlphaTestEnable, 1);
                     // 0x40 is not greater than 0x80, so the fragment is dropped and the cleared
                     // colour stays.
                     device.setRenderState(RenderState::AlphaFunc, CompareGreater);
                     device.setRenderState(RenderState::AlphaRef, 0x80);
                     test.draw(screenQuad(0x40ffffff), screenFvf);
                 },
                 background},
        DrawCase{"AlphaTestPasses",
                 [](auto& test, auto& device) {
                     device.setRenderState(RenderState::AlphaTestEnable, 1);
                     // Alpha equals the reference, so this checks the boundary: a rounding
                     // difference between the two 0x80 values would lose the pixel.
                     device.setRenderState(RenderState::AlphaFunc, CompareGreaterEqual);
                     device.setRenderState(RenderState::AlphaRef, 0x80);
                     test.draw(screenQuad(0x80ffffff), screenFvf);
                 },
                 0x80ffffff},
        DrawCase{"UntexturedStageLeavesTheDiffuseColour",
                 [](auto& test, auto&) { test.draw(screenQuad(0x40ff8000), screenFvf); },
                 0x40ff8000},
        DrawCase{"FogFromTheVertexSpecularAlpha",
                 [](auto& test, auto& device) {
                     // No fog mode is chosen, so the specular alpha is the share of the pixel's
                     // own colour: 0x40 is a quarter. Blue keeps 0x40, and three quarters of the
                     // fog colour add 0xbf red and 0x60 green.
                     device.setRenderState(FixedState::FogEnable, 1);
                     device.setRenderState(FixedState::FogColor, 0x00ff8000);
                     test.draw(screenQuad(0xff0000ff, 0x40000000), screenFvf);
                 },
                 0xffbf6040},
        DrawCase{"LinearVertexFogByDepth",
                 [](auto& test, auto& device) {
                     device.setRenderState(RenderState::Lighting, 0);
                     device.setRenderState(FixedState::FogEnable, 1);
                     device.setRenderState(FixedState::FogVertexMode, FogLinear);
                     device.setRenderState(FixedState::FogStart, asWord(0.0f));
                     // The factor is (end - depth) / (end - start) = (1 - 0.5) / 1, so black and
                     // white mix evenly.
                     device.setRenderState(FixedState::FogEnd, asWord(1.0f));
                     device.setRenderState(FixedState::FogColor, 0x00ffffff);
                     test.draw(litQuad(0xff000000), litFvf);
                 },
                 0xff808080},
        DrawCase{"LinearTableFogByDepth",
                 [](auto& test, auto& device) {
                     device.setRenderState(RenderState::Lighting, 0);
                     device.setRenderState(FixedState::FogEnable, 1);
                     device.setRenderState(FixedState::FogTableMode, FogLinear);
                     device.setRenderState(FixedState::FogStart, asWord(0.0f));
                     // An end of 2 makes the factor (2 - 0.5) / 2 = 0.75. A quarter of white is
                     // left, which also tells this case from the vertex fog one.
                     device.setRenderState(FixedState::FogEnd, asWord(2.0f));
                     device.setRenderState(FixedState::FogColor, 0x00ffffff);
                     test.draw(litQuad(0xff000000), litFvf);
                 },
                 0xff404040},
        DrawCase{"SpecularAddedAfterTheStages",
                 [](auto& test, auto& device) {
                     // Pre-transformed vertices bring their own specular colour: 0x80 of green is
                     // added to the 0x80 of red.
                     device.setRenderState(FixedState::SpecularEnable, 1);
                     test.draw(screenQuad(0xff800000, 0xff008000), screenFvf);
                 },
                 0xff808000},
        DrawCase{"SeparateAlphaBlend",
                 [](auto& test, auto& device) {
                     // Source alpha is 128 / 255, so red is 128 + 16 * 0.498 = 0x88, and green and
                     // blue are about half the background's, 0x10 and 0x18.
                     device.setRenderState(RenderState::AlphaBlendEnable, 1);
                     device.setRenderState(RenderState::SrcBlend, BlendSrcAlpha);
                     device.setRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
                     device.setRenderState(RenderState::SeparateAlphaBlendEnable, 1);
                     // One and Zero store the source alpha as it is. Blended like the colours, it
                     // would not stay at 0x80.
                     device.setRenderState(RenderState::SrcBlendAlpha, BlendOne);
                     device.setRenderState(RenderState::DestBlendAlpha, BlendZero);
                     test.draw(screenQuad(0x80ff0000), screenFvf);
                 },
                 0x80881018},
        DrawCase{"BlendFactor",
                 [](auto& test, auto& device) {
                     device.setRenderState(RenderState::AlphaBlendEnable, 1);
                     device.setRenderState(RenderState::SrcBlend, BlendBlendFactor);
                     device.setRenderState(RenderState::DestBlend, BlendZero);
                     // White times the factor gives the factor itself, so the pixel shows each
                     // channel in its place, alpha included.
                     device.setRenderState(RenderState::BlendFactor, 0x80408020);
                     test.draw(screenQuad(0xffffffff), screenFvf);
                 },
                 0x80408020},
        DrawCase{"ScissorTestKeepsTheWholeTarget",
                 [](auto& test, auto& device) {
                     // No rectangle is set, so the one in force on a new device has to cover the
                     // centre.
                     device.setRenderState(RenderState::ScissorTestEnable, 1);
                     test.draw(screenQuad(0xff336699), screenFvf);
                 },
                 0xff336699}),
    [](const testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(GLFixedFunctionTest, FlatShadingTakesTheFirstVertexColour) {
    // OpenGL takes the last vertex of a triangle by default where Direct3D takes the first, so the
    // two would give different colours here.
    device->setRenderState(FixedState::ShadeMode, ShadeFlat);
    std::vector<ScreenVertex> quad = screenQuad(0xffff0000);
    for (size_t i = 1; i < quad.size(); ++i)
        if (i % 3) quad[i].diffuse = 0xff0000ff;
    draw(quad, screenFvf);
    // (30, 1) lies in the triangle of the top right half and (1, 30) in the other, so both first
    // vertices are checked.
    expectColour(pixel(30, 1), 0xffff0000);
    expectColour(pixel(1, 30), 0xffff0000);
}

TEST_F(GLFixedFunctionTest, AlphaTestFollowsADataPixelShader) {
    // The shader neither tests alpha nor discards, so a rejected pixel shows that the test is
    // applied around it.
    shaders.push_back(device->createPixelShader(
        "out vec4 result;\n"
        "void main() { result = ffDiffuse; }\n"));
    device->setPixelShader(shaders.back().get());
    device->setRenderState(RenderState::AlphaTestEnable, 1);
    device->setRenderState(RenderState::AlphaFunc, CompareLess);
    device->setRenderState(RenderState::AlphaRef, 0x80);
    draw(screenQuad(0xc0ff0000), screenFvf);
    // Has to come before the second draw: the target is not cleared in between, and 0xc0 must have
    // left it untouched.
    expectColour(pixel(), background);
    draw(screenQuad(0x40ff0000), screenFvf);
    expectColour(pixel(), 0x40ff0000);
}

TEST_F(GLFixedFunctionTest, ADataVertexShaderFeedsTheGeneratedStages) {
    // Maps screen positions to clip space itself and writes green to the smooth and the flat
    // diffuse outputs. The vertices are red, so a green pixel means the generated pixel stages
    // read what this shader wrote.
    shaders.push_back(device->createVertexShader(
        "layout(location = ATTR_POSITION) in vec4 position;\n"
        "void main() {\n"
        "    gl_Position = vec4(position.xy / targetSize * 2.0 - 1.0, 0.5, 1.0);\n"
        "    ffDiffuse = ffFlatDiffuse = vec4(0.0, 1.0, 0.0, 1.0);\n"
        "    ffSpecular = ffFlatSpecular = vec4(0.0);\n"
        "}\n"));
    device->setVertexShader(shaders.back().get());
    draw(screenQuad(0xffff0000), screenFvf);
    expectColour(pixel(), 0xff00ff00);
}

TEST(GLFixedFunctionKeys, StatesThatDoNotShapeTheCodeShareAKey) {
    std::unordered_map<uint32_t, uint32_t> renderStates;
    FixedFunctionState state;
    // The state holds a pointer to the map, so later writes to the map are seen by the next key
    // without setting it again.
    state.renderStates = &renderStates;
    std::vector<VertexElement> elements = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
    // The map is still empty, so a state that was never set has to count as its default.
    FixedVertexKey before = fixedVertexKey(state, elements, 16);
    // An ambient colour and a light's range change only values, so the key must stay equal.
    // Enabling a light below changes the key.
    renderStates[RenderState::Ambient] = 0x00ffffff;
    state.lights[0].range = 3;
    EXPECT_EQ(fixedVertexKey(state, elements, 16), before);
    state.lightEnabled[0] = true;
    EXPECT_NE(fixedVertexKey(state, elements, 16), before);

    StageTextureKinds kinds{};
    FixedPixelKey pixel = fixedPixelKey(state, kinds, false);
    // Stage 0 is active by default and stage 1 is not. Giving stage 1 an operation below raises
    // the count to 2.
    EXPECT_EQ(pixel.stageCount, 1);
    renderStates[FixedState::TextureFactor] = 0x12345678;
    EXPECT_EQ(fixedPixelKey(state, kinds, false), pixel);
    state.stages[1][StageState::ColorOp] = TextureOp::Add;
    EXPECT_EQ(fixedPixelKey(state, kinds, false).stageCount, 2);
}

class GLFixedFunctionDepth16 : public GLFixedFunctionTest {
public:
    GLFixedFunctionDepth16() { depthFormat = Format::D16; }
};

// Two steps of a 16-bit depth buffer must not bring a quad four steps behind to the front.
TEST_F(GLFixedFunctionDepth16, DepthBiasCountsInStepsOfTheDepthBuffer) {
    // SetUp clears only the colour. The depth starts at 1 so that the first quad at 0.5 passes the
    // Less test.
    device->clear(ClearDepth, 0, 1, 0);
    device->setRenderState(RenderState::ZEnable, 1);
    device->setRenderState(RenderState::ZFunc, CompareLess);
    draw(screenQuad(0xffff0000), screenFvf);
    std::vector<ScreenVertex> behind = screenQuad(0xff00ff00);
    for (ScreenVertex& vertex : behind) vertex.z += 4.0f / 65535.0f;
    // Four steps behind less two is still two steps behind, so the quad fails and the stored depth
    // stays that of the red one. The bias of -6 below then puts it two steps in front.
    device->setRenderState(RenderState::DepthBias, asWord(-2.0f / 65535.0f));
    draw(behind, screenFvf);
    expectColour(pixel(), 0xffff0000);
    device->setRenderState(RenderState::DepthBias, asWord(-6.0f / 65535.0f));
    draw(behind, screenFvf);
    expectColour(pixel(), 0xff00ff00);
}

TEST_F(GLFixedFunctionTest, PointsTakeTheirSizeAndSpritesTheirOwnCoordinates) {
    // A size of 16 around (16, 16) covers 8 to 24 in both directions, so columns 10 and 21 are
    // inside and 26 is outside.
    device->setRenderState(RenderState::PointSize, asWord(16.0f));
    device->setRenderState(RenderState::PointSizeMax, asWord(64.0f));
    ScreenVertex point = {16, 16, 0.5f, 1, 0xffffffff, 0, 0, 0};
    useTexture(0, {{0xffff0000, 0xff00ff00}});
    device->setFvf(screenFvf);
    device->drawPrimitiveUP(PrimitiveType::PointList, 1, &point, sizeof point);
    expectColour(pixel(10, 16), 0xffff0000);
    expectColour(pixel(21, 16), 0xffff0000);
    expectColour(pixel(26, 16), background);

    // Coordinates now run from 0 to 1 across the point: column 10 gets about 0.16, the red texel,
    // and column 21 about 0.84, the green one. Before, the vertex's u = 0 made both red.
    device->setRenderState(RenderState::PointSpriteEnable, 1);
    device->drawPrimitiveUP(PrimitiveType::PointList, 1, &point, sizeof point);
    expectColour(pixel(10, 16), 0xffff0000);
    expectColour(pixel(21, 16), 0xff00ff00);
}

TEST_F(GLFixedFunctionTest, ScaledPointsShrinkWithTheDistance) {
    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::PointScaleEnable, 1);
    // With A at 0 and C at 1 the divisor is the square root of the squared distance, which is the
    // distance itself.
    device->setRenderState(RenderState::PointScaleA, asWord(0.0f));
    device->setRenderState(RenderState::PointScaleC, asWord(1.0f));
    device->setRenderState(RenderState::PointSize, asWord(0.25f));
    // At eye distance 0.5: 32 pixels high x 0.25 / 0.5 = 16 pixels.
    LitVertex point = {0, 0, 0.5f, 0, 0, -1, 0xff00ff00, 0, 0, 0, 0};
    device->setFvf(litFvf);
    device->drawPrimitiveUP(PrimitiveType::PointList, 1, &point, sizeof point);
    // Sixteen pixels around the centre reach from 8 to 24, so 22 is inside and 26 outside.
    expectColour(pixel(22, 16), 0xff00ff00);
    expectColour(pixel(26, 16), background);
}

TEST_F(GLFixedFunctionTest, PerVertexPointSizeAndFogFeedTheGeneratedCode) {
    struct Vertex {
        // The offsets 0, 16, 20 and 24 in the declaration below follow this layout and must be
        // changed with it.
        float x, y, z, rhw;
        float size;
        uint32_t diffuse;
        float fog;
    };
    auto declaration = device->createVertexDeclaration({
        {0, 0, DeclType::Float4, 0, DeclUsage::PositionT, 0},
        {0, 16, DeclType::Float1, 0, DeclUsage::PointSize, 0},
        {0, 20, DeclType::Color, 0, DeclUsage::Color, 0},
        {0, 24, DeclType::Float1, 0, DeclUsage::Fog, 0},
    });
    device->setVertexDeclaration(declaration.get());
    device->setRenderState(FixedState::FogEnable, 1);
    device->setRenderState(FixedState::FogColor, 0x00ffffff);
    // Differs from the vertex's own size of 12 so that the covered area shows which was used: 12
    // covers 10 to 22, 4 covers only 14 to 18.
    device->setRenderState(RenderState::PointSize, asWord(4.0f));
    Vertex point = {16, 16, 0.5f, 1, 12, 0xff000000, 0.0f};
    device->drawPrimitiveUP(PrimitiveType::PointList, 1, &point, sizeof point);
    GLint attributes = 0;
    gl.GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    // Size and fog from the vertex are expected only when the driver offers at least 18
    // attributes. The fog value 0 turns the black point fully to the fog colour, white.
    if (attributes > 17) {
        expectColour(pixel(20, 16), 0xffffffff);
        expectColour(pixel(24, 16), background);
    } else {
        // Without those attributes: a point of the state's size, fogged by the specular alpha.
        expectColour(pixel(16, 16), 0xffffffff);
        expectColour(pixel(20, 16), background);
    }
}

TEST_F(GLFixedFunctionTest, TwoSidedStencilTestsBackFacesByTheirOwnStates) {
    device->clear(ClearStencil, 0, 1, 0);
    device->setRenderState(RenderState::StencilEnable, 1);
    // Never applies to the clockwise quad, so a red pixel can come only from the counter-clockwise
    // state.
    device->setRenderState(RenderState::StencilFunc, CompareNever);
    device->setRenderState(RenderState::TwoSidedStencilMode, 1);
    device->setRenderState(RenderState::CcwStencilFunc, CompareAlways);
    std::vector<ScreenVertex> front = screenQuad(0xffff0000);
    draw(front, screenFvf);
    expectColour(pixel(), background);
    // Reversing the six vertices flips the winding of both triangles while they cover the same
    // area.
    std::vector<ScreenVertex> back(front.rbegin(), front.rend());
    draw(back, screenFvf);
    expectColour(pixel(), 0xffff0000);
    // With the mode off, back faces obey StencilFunc again, which is still Never, so the green
    // quad must not replace the red.
    device->setRenderState(RenderState::TwoSidedStencilMode, 0);
    std::vector<ScreenVertex> green = screenQuad(0xff00ff00);
    draw(std::vector<ScreenVertex>(green.rbegin(), green.rend()), screenFvf);
    expectColour(pixel(), 0xffff0000);
}

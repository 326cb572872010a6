/*
 * Checks textures by drawing them on a full-screen quad and reading the back buffer or a render
 * target. Test texels come from a table indexed by format code, which pairs the raw bytes of a
 * texel or block with the colour a shader should read. The fixture's helpers fill a texture with
 * such a texel, draw it over a chosen range of u and fetch a pixel. On top of these, the tests
 * cover format round trips, depth read-back, sampler states, filling on another thread and
 * repeated locks.
 */
#include "render/RENDER.h"
#include "support/TexturedQuad.h"
#include "render/VertexBuffers.h"
#include "support/GLRenderDevice.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

constexpr int32_t screenSize = 64;

// Moves the exponent from a bias of 127 to one of 15 and cuts the mantissa from 23 bits to 10
// without rounding. It takes normal values whose new exponent stays within 1 to 30. For 0.8 the
// exponent becomes 14 and the mantissa 614, giving 0x3a66.
uint16_t toHalf(float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t exponent = ((bits >> 23) & 0xff) - 127 + 15;
    return uint16_t(((bits >> 16) & 0x8000) | (exponent << 10) | ((bits >> 13) & 0x3ff));
}

// Gives the value the half really holds, so that the expected colours include what toHalf cut off:
// 0x3a66 is (1 + 614 / 1024) / 2 = 0.7998, not 0.8. The sign bit is not looked at; the table's
// values are positive.
float fromHalf(uint16_t half) {
    uint32_t exponent = (half >> 10) & 0x1f, mantissa = half & 0x3ff;
    return std::ldexp(1.0f + float(mantissa) / 1024.0f, int(exponent) - 15);
}

template <class T>
void append(std::vector<uint8_t>& bytes, T value) {
    // The bytes are taken in memory order, the same order in which they are later copied into a
    // locked texture.
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// One texel (or 4 x 4 block) of a format, and the colour a shader reads from it.
struct FormatCase {
    int32_t format;
    std::vector<uint8_t> texel;
    float rgba[4];
};

// The texels aim at about red 0.8, green 0.4, blue 0.2 and alpha 0.6 wherever the format has the
// channel, so that two swapped channels give a visibly wrong colour. A packed format gets the
// nearest step it can hold: 25 of 31 for red is 0.806. Most missing channels are expected to read
// as 1.
std::vector<FormatCase> formatCases() {
    const uint16_t r5g6b5 = uint16_t(25 << 11 | 26 << 5 | 6);
    const uint16_t h8 = toHalf(0.8f), h4 = toHalf(0.4f), h2 = toHalf(0.2f), h6 = toHalf(0.6f);
    std::vector<FormatCase> cases(15);
    auto colour = [](FormatCase& c, float r, float g, float b, float a) {
        c.rgba[0] = r, c.rgba[1] = g, c.rgba[2] = b, c.rgba[3] = a;
    };
    // The position in the table is the format code itself, so the cases below must keep their
    // indices.
    for (int32_t code = 0; code < 15; ++code) cases[size_t(code)].format = code;
    append(cases[0].texel, r5g6b5);
    colour(cases[0], 25 / 31.f, 26 / 63.f, 6 / 31.f, 1);
    append(cases[1].texel, uint16_t(1 << 15 | 25 << 10 | 12 << 5 | 6));
    colour(cases[1], 25 / 31.f, 12 / 31.f, 6 / 31.f, 1);
    append(cases[2].texel, uint16_t(9 << 12 | 12 << 8 | 6 << 4 | 3));
    colour(cases[2], 12 / 15.f, 6 / 15.f, 3 / 15.f, 9 / 15.f);
    append(cases[3].texel, uint32_t(0x99cc6633));
    colour(cases[3], 204 / 255.f, 102 / 255.f, 51 / 255.f, 153 / 255.f);
    // Red sits in the low ten bits here, unlike the 8-bit format above, which has blue lowest. Two
    // bits of alpha allow steps of a third, so 2 / 3 stands in for 0.6.
    append(cases[4].texel, uint32_t(818 | 409 << 10 | 205 << 20 | 2u << 30));
    colour(cases[4], 818 / 1023.f, 409 / 1023.f, 205 / 1023.f, 2 / 3.f);
    // A single 16-bit channel that is expected in red, green and blue alike: 26214 / 65535 = 0.4.
    append(cases[5].texel, uint16_t(26214));
    colour(cases[5], 0.4f, 0.4f, 0.4f, 1);
    append(cases[6].texel, uint32_t(52428 | 26214u << 16));
    colour(cases[6], 0.8f, 0.4f, 1, 1);
    for (uint16_t channel : {52428, 26214, 13107, 39321}) append(cases[7].texel, channel);
    colour(cases[7], 0.8f, 0.4f, 0.2f, 0.6f);
    for (uint16_t channel : {h8, h4, h2, h6}) append(cases[8].texel, channel);
    colour(cases[8], fromHalf(h8), fromHalf(h4), fromHalf(h2), fromHalf(h6));
    append(cases[9].texel, 0.8f);
    colour(cases[9], 0.8f, 1, 1, 1);
    append(cases[10].texel, 0.8f);
    append(cases[10].texel, 0.4f);
    colour(cases[10], 0.8f, 0.4f, 1, 1);
    append(cases[11].texel, h8);
    append(cases[11].texel, h4);
    colour(cases[11], fromHalf(h8), fromHalf(h4), 1, 1);
    // Colour blocks with both end colours equal and every index 0.
    std::vector<uint8_t> colourBlock;
    append(colourBlock, r5g6b5);
    append(colourBlock, r5g6b5);
    append(colourBlock, uint32_t(0));
    cases[12].texel = colourBlock;
    colour(cases[12], 25 / 31.f, 26 / 63.f, 6 / 31.f, 1);
    // The block begins with 8 bytes of 4-bit alphas, one for each of the 16 texels; the nibble 9
    // gives 9 / 15 = 0.6.
    cases[13].texel.assign(8, 0x99);
    cases[13].texel.insert(cases[13].texel.end(), colourBlock.begin(), colourBlock.end());
    colour(cases[13], 25 / 31.f, 26 / 63.f, 6 / 31.f, 9 / 15.f);
    // Two alpha end values of 153 and six bytes of zero indices, which pick the first end for all
    // 16 texels: 153 / 255 = 0.6.
    cases[14].texel = {153, 153, 0, 0, 0, 0, 0, 0};
    cases[14].texel.insert(cases[14].texel.end(), colourBlock.begin(), colourBlock.end());
    colour(cases[14], 25 / 31.f, 26 / 63.f, 6 / 31.f, 0.6f);
    return cases;
}

class GLTextureTest : public testing::Test {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        device = render->device();
        shaders.use(*render);
    }

    void TearDown() override {
        // The shaders are released before the device they were made on is closed.
        shaders = {};
        gl.close();
    }

    // The whole target, u running from u0 to u1 left to right, v fixed.
    void drawQuad(float u0, float u1, float v) {
        // Pixel x samples u at u0 + (u1 - u0) * (x + 0.5) / 64. As v is the same at all four
        // corners, a column of the screen has one colour.
        const float quad[4][5] = {{-1, -1, 0.5f, u0, v},
                                  {-1, 1, 0.5f, u0, v},
                                  {1, 1, 0.5f, u1, v},
                                  {1, -1, 0.5f, u1, v}};
        render->drawUP(1, 2, quad);
    }

    // Repeats the texel over the whole texture. The pitch must be a multiple of the texel's size,
    // or the last copy would run past the row.
    Base::RCRef<IResTexture> filled(int32_t format, int32_t size, const std::vector<uint8_t>& texel) {
        Base::RCRef<IResTexture> texture;
        render->createTexture(texture, size, size, 0, 1, format, 1, false);
        int32_t pitch = 0, slicePitch = 0;
        auto* bytes = static_cast<uint8_t*>(texture->lock(0, 0, pitch, slicePitch));
        // From format 12 on, a row in memory is a row of 4 x 4 blocks: a 4 x 4 texture has one
        // such row, where the other formats have four.
        int32_t rows = format >= 12 ? size / 4 : size;
        for (int32_t row = 0; row < rows; ++row)
            for (size_t offset = 0; offset < size_t(pitch); offset += texel.size())
                std::memcpy(bytes + row * pitch + offset, texel.data(), texel.size());
        texture->unlock(0, 0);
        return texture;
    }

    uint32_t pixel(int32_t x, int32_t y) {
        return device->readPixels(device->backBuffer())[size_t(y * screenSize + x)];
    }

    GLRenderDevice gl;
    RENDER* render = nullptr;
    GraphicsDevice* device = nullptr;
    TexturedQuadShaders shaders;
};

void expectColour(uint32_t argb, const float rgba[4], int32_t format) {
    // Where red, green, blue and alpha lie in an ARGB pixel, in the order of the expected colour.
    const uint32_t shifts[4] = {16, 8, 0, 24};
    for (int channel = 0; channel < 4; ++channel) {
        // The back buffer has 8 bits a channel, so finer formats are compared after rounding: 818
        // / 1023 becomes 204. The tolerance of 2 leaves room for rounding on the way.
        int expected = int(std::lround(rgba[channel] * 255.0f));
        int actual = int((argb >> shifts[channel]) & 0xff);
        EXPECT_NEAR(actual, expected, 2) << "format " << format << ", channel " << "rgba"[channel];
    }
}

}  // namespace

TEST_F(GLTextureTest, EveryFormatUploadsAsLockedAndReadsBackUnchanged) {
    for (const FormatCase& c : formatCases()) {
        if (!render->isTextureFormatSupported(4, 4, 0, 1, c.format, 1, false)) {
            ADD_FAILURE() << "format " << c.format << " is not supported";
            // A missing format fails the test but does not keep the remaining formats from being
            // checked.
            continue;
        }
        Base::RCRef<IResTexture> texture = filled(c.format, 4, c.texel);
        texture->bind(0);
        render->beginFrame();
        drawQuad(0, 1, 0.5f);
        render->endFrame();
        expectColour(pixel(32, 32), c.rgba, c.format);

        if (c.format >= 12) continue;  // compressed formats cannot be drawn to
        // Drawn into a target of its own format, the texel comes back byte for byte.
        Base::RCRef<IResTexture> target;
        render->createTexture(target, 4, 4, 0, 1, c.format, 1, true);
        render->pushRenderTarget(target, 0);
        drawQuad(0, 1, 0.5f);
        render->popRenderTarget();
        int32_t pitch = 0, slicePitch = 0;
        auto* bytes = static_cast<const uint8_t*>(target->lock(0, 0, pitch, slicePitch));
        ASSERT_NE(bytes, nullptr);
        // All texels of the source are equal, so the target should hold the same texel throughout
        // its four rows, whichever source texel a pixel samples.
        for (size_t offset = 0; offset < size_t(pitch * 4); offset += c.texel.size())
            ASSERT_EQ(std::memcmp(bytes + offset, c.texel.data(), c.texel.size()), 0)
                << "format " << c.format << " at byte " << offset;
        target->unlock(0, 0);
    }
}

TEST_F(GLTextureTest, DepthTargetsReadBackInTheirFormat) {
    // Format 15 is read as a 32-bit word with depth in the upper 24 bits and stencil in the low 8,
    // format 16 as a 16-bit depth. Eight texels a row therefore make pitches of 32 and 16 bytes.
    for (int32_t format : {15, 16}) {
        Base::RCRef<IResTexture> depth;
        render->createTexture(depth, 8, 8, 0, 1, format, 1, true);
        Base::RCRef<IResTexture> colour;
        render->createTexture(colour, 8, 8, 0, 1, 3, 1, true);
        render->pushRenderTarget(colour, 0);
        render->pushDepthTarget(depth);
        device->clear(ClearDepth | ClearStencil, 0, 0.5f, 0);
        // The targets are popped in the reverse order of their pushing, and the depth texture is
        // locked only after it is no longer bound as a target.
        render->popDepthTarget();
        render->popRenderTarget();
        int32_t pitch = 0, slicePitch = 0;
        const void* bytes = depth->lock(0, 0, pitch, slicePitch);
        ASSERT_NE(bytes, nullptr);
        if (format == 15) {
            EXPECT_EQ(pitch, 32);
            uint32_t word;
            std::memcpy(&word, bytes, 4);
            // Half of the largest 24-bit value, 16777215, is not a whole number; both neighbours
            // pass.
            EXPECT_NEAR(double(word >> 8), 8388607.5, 1.0);
            EXPECT_EQ(word & 0xff, 0u) << "stencil";
        } else {
            EXPECT_EQ(pitch, 16);
            uint16_t word;
            std::memcpy(&word, bytes, 2);
            EXPECT_NEAR(double(word), 32767.5, 1.0);
        }
        depth->unlock(0, 0);
    }
}

TEST_F(GLTextureTest, SamplerStatesShapeATexturedQuad) {
    // Red, green on the first row; u runs from -1 to 3 across the screen on that row.
    std::vector<uint8_t> texels;
    for (uint32_t texel : {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}) append(texels, texel);
    Base::RCRef<IResTexture> texture;
    render->createTexture(texture, 2, 2, 0, 1, 3, 1, false);
    int32_t pitch = 0, slicePitch = 0;
    std::memcpy(texture->lock(0, 0, pitch, slicePitch), texels.data(), texels.size());
    texture->unlock(0, 0);
    texture->bind(0);

    const uint32_t red = 0xffff0000, green = 0xff00ff00, cyan = 0xff00ffff;
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> states;
        uint32_t at4, at12;  // u -0.72 and -0.22
    };
    // A texel is 0.5 wide in u. Wrapping turns -0.72 into 0.28 (red) and -0.22 into 0.78 (green);
    // mirroring turns them into 0.72 (green) and 0.22 (red). Clamping holds both at the red edge.
    const Case cases[] = {
        {"wrap", {{SamplerState::AddressU, AddressWrap}}, red, green},
        {"clamp", {{SamplerState::AddressU, AddressClamp}}, red, red},
        {"mirror", {{SamplerState::AddressU, AddressMirror}}, green, red},
        {"border", {{SamplerState::AddressU, AddressBorder}, {SamplerState::BorderColor, cyan}}, cyan, cyan},
    };
    for (const Case& c : cases) {
        // Sampler states stay on the device from one case to the next, so each case sets its own
        // address mode.
        for (const auto& [type, value] : c.states) device->setSamplerState(0, type, value);
        render->beginFrame();
        // A v of 0.25 is the middle of the first row, so the second row has no part in the colour,
        // even with linear filtering.
        drawQuad(-1, 3, 0.25f);
        render->endFrame();
        EXPECT_EQ(pixel(4, 32), c.at4) << c.name;
        EXPECT_EQ(pixel(12, 32), c.at12) << c.name;
        // At x 20, u is 0.28, inside the texture, where the address mode must make no difference.
        EXPECT_EQ(pixel(20, 32), red) << c.name;
    }

    // At x 23 the sample lies just left of the edge between the red and the green texel.
    device->setSamplerState(0, SamplerState::AddressU, AddressClamp);
    for (uint32_t filter : {uint32_t(FilterPoint), uint32_t(FilterLinear)}) {
        device->setSamplerState(0, SamplerState::MagFilter, filter);
        render->beginFrame();
        drawQuad(-1, 3, 0.25f);
        render->endFrame();
        uint32_t colour = pixel(23, 32);
        if (filter == FilterPoint) {
            EXPECT_EQ(colour, red);
        } else {
            // At x 23, u is 0.469, which lies 0.44 of the way from the red texel's centre to the
            // green one's. The blend is about 143 red and 112 green, well above both limits.
            EXPECT_GT((colour >> 16) & 0xff, 100u) << std::hex << colour;
            EXPECT_GT((colour >> 8) & 0xff, 80u) << std::hex << colour;
        }
    }
}

TEST_F(GLTextureTest, TexturesAndBuffersFilledOnAnotherThreadDrawFromTheMainOne) {
    Base::RCRef<IResTexture> texture;
    std::unique_ptr<ResVertex> vertices;
    std::unique_ptr<ResIndex> indices;
    std::thread loader([&] {
        std::vector<uint8_t> green;
        append(green, uint32_t(0xff00ff00));
        texture = filled(3, 4, green);
        // Four vertices that the base vertex skips, then the quad.
        vertices.reset(render->createVertexBuffer(8, 0x1 | (1 << 12), false));
        auto* floats = static_cast<float*>(vertices->lock());
        const float quad[4][5] = {{-1, -1, 0.5f, 0, 0}, {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0},
                                  {1, -1, 0.5f, 0, 0}};
        // The skipped vertices all lie at one point outside the view, so a draw that ignored the
        // base vertex would leave the quad out.
        std::fill(floats, floats + 20, 5.0f);
        std::memcpy(floats + 20, quad, sizeof quad);
        vertices->unlock();
        indices.reset(render->createIndexBuffer(6, false));
        const uint16_t list[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(indices->lock(), list, sizeof list);
        indices->unlock();
    });
    // The join ends the loader's writes before this thread uses the three objects.
    loader.join();

    texture->bind(0);
    vertices->bind(0);
    indices->bind();
    render->beginFrame();
    // The base vertex 4 is added to the indices, so 0 to 3 reach vertices 4 to 7, the quad.
    render->drawIndexed(0, 4, 0, 2, 4);
    render->endFrame();
    // The diagonal runs from the bottom left to the top right; these two pixels lie on either side
    // of it, one in each triangle.
    EXPECT_EQ(pixel(8, 8), 0xff00ff00u);
    EXPECT_EQ(pixel(56, 56), 0xff00ff00u);
}

// A texture locked again before it is drawn (a movie frame not shown) keeps the texels of its
// last lock, and the draw shows the newest.
TEST_F(GLTextureTest, ATextureLockedAgainBeforeItsDrawShowsItsNewestTexels) {
    std::vector<uint8_t> green;
    append(green, uint32_t(0xff00ff00));
    Base::RCRef<IResTexture> texture = filled(3, 4, green);
    const auto paint = [&](uint32_t argb, int32_t columns) {
        int32_t pitch = 0, slicePitch = 0;
        auto* bytes = static_cast<uint8_t*>(texture->lock(0, 0, pitch, slicePitch));
        ASSERT_NE(bytes, nullptr);
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < columns; ++column)
                std::memcpy(bytes + row * pitch + column * 4, &argb, 4);
        texture->unlock(0, 0);
    };
    paint(0xffff0000, 4);
    // The second lock writes the left two columns alone. The right two must still hold the red of
    // the first lock, although no draw came between them.
    paint(0xff0000ff, 2);
    texture->bind(0);
    render->beginFrame();
    drawQuad(0, 1, 0.5f);
    render->endFrame();
    // Pixel 4 samples the first column and pixel 60 the last, so one shows the newest write and
    // the other what was kept from the lock before.
    EXPECT_EQ(pixel(4, 32), 0xff0000ffu);
    EXPECT_EQ(pixel(60, 32), 0xffff0000u);
}

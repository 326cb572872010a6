// The debug overlay of the sample game on the recording null device.
#include "app/Application.h"
#include "core/res/ResourceTypes.h"
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "support/FakeInputDevice.h"
#include "support/SampleGameFolder.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

struct QuadBounds {
    float left, top, right, bottom;
};

// A quad over the whole 1024 x 768 back buffer: the post effect's, or the interface's movie.
bool isScreenQuad(const std::vector<uint8_t>& bytes) {
    float vertices[24] = {};
    std::memcpy(vertices, bytes.data(), std::min(bytes.size(), sizeof vertices));
    float left = vertices[0], top = vertices[1], right = left, bottom = top;
    for (int32_t corner = 1; corner < 4; ++corner) {
        left = std::min(left, vertices[6 * corner]);
        right = std::max(right, vertices[6 * corner]);
        top = std::min(top, vertices[6 * corner + 1]);
        bottom = std::max(bottom, vertices[6 * corner + 1]);
    }
    return left == 0 && top == 0 && right == 1024 && bottom == 768;
}

class DebugOverlayTest : public testing::Test {
protected:
    void start(bool debugInfo) {
        settings.set("display", "debugInfo", Base::boolValue(debugInfo));
        RENDER::setSystemFactory([](Platform::Window*) {
            Platform::NullSystemOptions options;
            options.device.keepUserVertices = true;
            return std::make_unique<Platform::NullGraphicsSystem>(options);
        });
        application = std::make_unique<Application>(nullptr, &input);
    }

    ~DebugOverlayTest() override {
        if (application) application->terminate();
        application.reset();
        RENDER::setSystemFactory(nullptr);
    }

    // The glyph quads of one frame: those drawn on the back buffer after the scene's post effect
    // (which draws one quad there), not the shadow maps' and the effect's quads into textures.
    std::vector<QuadBounds> frame() {
        auto* device = static_cast<Platform::NullDevice*>(RENDER::instance()->device());
        device->clearCalls();
        application->update(0.02f);
        std::vector<bool> onBackBuffer;
        bool backBuffer = true;
        for (const std::string& call : device->calls()) {
            if (call.rfind("SetRenderTarget(0, ", 0) == 0)
                backBuffer = call == "SetRenderTarget(0, backbuffer)";
            if (call.rfind("DrawPrimitiveUP(", 0) == 0) onBackBuffer.push_back(backBuffer);
        }
        std::vector<QuadBounds> quads;
        const std::vector<std::vector<uint8_t>> drawn = device->userVertices();
        for (size_t i = 0; i < drawn.size(); ++i) {
            const std::vector<uint8_t>& bytes = drawn[i];
            if (!onBackBuffer[i] || isScreenQuad(bytes)) continue;
            float vertices[24];
            EXPECT_EQ(bytes.size(), sizeof vertices);
            std::memcpy(vertices, bytes.data(), sizeof vertices);
            quads.push_back({vertices[0], vertices[1], vertices[12], vertices[13]});
        }
        return quads;
    }

    SampleGameFolder sampleFolder;
    SettingChanges settings;
    FakeInputDevice input;
    std::unique_ptr<Application> application;
};

size_t visibleCharacters(const std::string& text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
}

}  // namespace

TEST_F(DebugOverlayTest, DrawsEachMessageOnceWithTheSystemFont) {
    start(true);
    ASSERT_NE(application->systemFont(), nullptr);
    EXPECT_TRUE(frame().empty()) << "the first frame has no messages yet";
    const std::vector<DebugMessage> messages = application->debugMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text.rfind("SM2: ", 0), 0u) << messages[0].text;

    const std::vector<QuadBounds> quads = frame();
    const size_t firstLine = visibleCharacters(messages[0].text);
    ASSERT_EQ(quads.size(), firstLine + visibleCharacters(messages[1].text));
    EXPECT_GE(quads[0].left, 0.0f);
    EXPECT_LT(quads[0].left, 5.0f);
    for (size_t k = 0; k < quads.size(); ++k) {
        SCOPED_TRACE(k);
        // "SM2: n", 30 high at the top; the load line, 20 high, under it (the glyphs' tops come
        // from sums of scaled lengths).
        const float lineTop = k < firstLine ? 0.0f : 30.0f;
        const float lineBottom = k < firstLine ? 30.0f : 50.0f;
        EXPECT_GE(quads[k].top, lineTop - 1e-4f);
        EXPECT_LE(quads[k].bottom, lineBottom);
    }
    // Both were drawn once: what is left are the next frame's.
    EXPECT_EQ(application->debugMessages().size(), 2u);
}

TEST_F(DebugOverlayTest, StacksMessagesWithoutAPlaceUnderEachOther) {
    start(true);
    application->addDebugMessage(20, "a", 0, -1000);
    application->addDebugMessage(20, "a", 0, -1000);
    const std::vector<QuadBounds> quads = frame();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].left, quads[0].left);
    EXPECT_FLOAT_EQ(quads[1].top, quads[0].top + 20);
}

TEST_F(DebugOverlayTest, WithoutDebugInfoNoFontIsLoadedAndMessagesAreDropped) {
    start(false);
    EXPECT_EQ(application->systemFont(), nullptr);
    application->addDebugMessage(20, "a", 0, 0);
    EXPECT_TRUE(frame().empty());
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(application->debugMessages().size(), 2u);  // the frame's own two lines
}

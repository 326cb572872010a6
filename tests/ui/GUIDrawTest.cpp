// A screen of images drawn through the manager's drawer on the recording null device.
#include "core/base/Streams.h"
#include "formats/SkinWriter.h"
#include "ui/GUIManager.h"

#include "GuiFixture.h"
#include "ImageComponent.h"

#include <gtest/gtest.h>

namespace {

// Checks what the manager's drawer sends to the graphics device by reading back the calls that a
// null device records as text. The fixture loads a two-element skin from memory and readies the
// drawer, then clears the record, so a test sees the calls of its own drawing and not those of the
// set-up. The tests draw a component tree or bare quads and compare the calls.
class GUIDrawTest : public testing::Test {
protected:
    GUIDrawTest() {
        const std::vector<uint8_t> skin = Formats::skinBytes(
            {{"quarters", "gui\\quarters", 0, 0, 32, 32}, {"wide", "gui\\wide", 0, 0, 256, 128}});
        aimstream in(skin.data(), int32_t(skin.size()));
        manager.loadSkin(in);
        EXPECT_TRUE(manager.drawer().init());
        null.device->clearCalls();
    }

    std::vector<std::string> draws() const {
        return null.calls({"SetTexture(0", "DrawIndexedPrimitiveUP"});
    }

    // The fixture takes the renderer from null, so null has to be declared before it.
    NullRender null;
    GuiFixture fixture{*null.render};
    GUI::GUIManager manager;
};

TEST_F(GUIDrawTest, EachImageIsOneTexturedIndexedDrawOfTwoTrianglesAQuad) {
    auto* screen = new GUI::BaseComponent;
    screen->addChild(new ImageComponent(manager.getSkinElement("quarters"), 10, 10, 32, 32));
    screen->addChild(new ImageComponent(manager.getSkinElement("wide"), 0, 0, 70, 20, true));
    manager.setRoot(screen);
    screen->drawTree(&manager.drawer());
    const std::vector<std::string> calls = draws();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].rfind("SetTexture(0, ", 0), 0u);
    // In order: a triangle list (4), the lowest vertex index, 4 vertices, 2 triangles and the
    // vertex stride. A vertex is x, y, z, rhw, colour, u and v at 4 bytes each, so 28.
    EXPECT_EQ(calls[1], "DrawIndexedPrimitiveUP(4, 0, 4, 2, 28)");
    EXPECT_NE(calls[2], calls[0]);  // the other texture
    EXPECT_EQ(calls[3], "DrawIndexedPrimitiveUP(4, 0, 4, 2, 28)");
}

TEST_F(GUIDrawTest, MoreThanAThousandQuadsGoInBatchesOfTheIndexPattern) {
    const std::vector<GUI::Quad> quads(1500);
    manager.drawer().drawQuads(quads.data(), 1500, manager.getSkinElement("wide"));
    // The texture stays set for the second batch.
    EXPECT_EQ(null.calls({"SetTexture(0"}).size(), 1u);
    // The index pattern covers 1000 quads, so 1500 split into 1000 (4000 vertices, 2000 triangles)
    // and 500 (2000 and 1000).
    EXPECT_EQ(null.calls({"DrawIndexedPrimitiveUP"}),
              (std::vector<std::string>{"DrawIndexedPrimitiveUP(4, 0, 4000, 2000, 28)",
                                        "DrawIndexedPrimitiveUP(4, 0, 2000, 1000, 28)"}));
}

TEST_F(GUIDrawTest, WithoutTheTechniqueNothingIsDrawn) {
    // Releasing undoes the fixture's init(); drawQuads must then return before it sets even the
    // texture.
    manager.drawer().release();
    const std::vector<GUI::Quad> quads(2);
    manager.drawer().drawQuads(quads.data(), 2, manager.getSkinElement("wide"));
    EXPECT_TRUE(draws().empty());
}

}  // namespace

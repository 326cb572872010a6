// Fonts read from a pack and drawn through their engine service on the recording null device.
#include "builder/SampleTechniques.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "formats/AfnWriter.h"
#include "formats/AtxWriter.h"
#include "formats/PackWriter.h"
#include "render/AFNSERV.h"
#include "render/FontTestSupport.h"
#include "render/NuboFont.h"
#include "support/GameFolder.h"
#include "support/NullRender.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

using Base::intValue;
using Base::stringValue;

// One glyph as the device got it: four vertices {x, y, z, w, u, v}.
using Quad = std::array<float, 24>;

Platform::NullSystemOptions keepingVertices() {
    Platform::NullSystemOptions options;
    options.device.keepUserVertices = true;
    return options;
}

// The test font, its technique and its three pages in the pack "PC\fonts.pak" of a fresh game
// folder, read as a pack of the game is read.
class FontDrawTest : public testing::Test {
protected:
    FontDrawTest() {
        Builder::writeTechniqueLibrary(folder / "");
        Formats::PackWriter pack;
        Builder::addFontTechnique(pack, 2);
        // The pages' own size does not matter to the font: its header gives the texel scale.
        const Formats::Bytes page = Formats::encodeAtx({0, 4, 4, 3, 1, 1}, {Formats::Bytes(64)});
        for (const char* name : {"font\\test0", "font\\test1", "font\\test2"})
            pack.addEntry({intValue(resImage), stringValue(name), intValue(1)}, {page});
        pack.addEntry({intValue(resFont), stringValue("font\\test"), Base::boolValue(true)},
                      {Formats::afnBytes(testFontFile())});
        pack.write(folder / "PC/fonts.pak", false);
        TempFolder::writeFile(folder / "font/test.afn", Formats::afnBytes(testFontFile()));

        gameFolder.emplace(folder / "");
        g_render = null.render;
        null.render->loadTechLibrary();
        pack_ = ResourceMgr::instance().loadPack("fonts", false);
        resource = ResourceMgr::instance().getFont("font\\test", true);
        null.device->clearCalls();
    }

    ~FontDrawTest() override {
        resource.reset();
        pack_.reset();
        g_render = nullptr;
    }

    // The quads of the runs laid out in the box and drawn from top.
    std::vector<Quad> draw(const std::vector<TextRun>& runs, const std::array<float, 12>& box,
                           int32_t clipFlags, float top = 0) {
        null.device->clearCalls();
        NuboFont& font = *resource->font;
        font.buildText(runs.data(), int32_t(runs.size()), int32_t(sizeof(TextRun)));
        float height = 0;
        font.layout(box.data(), &height);
        font.draw(top, clipFlags);
        std::vector<Quad> quads;
        for (const std::vector<uint8_t>& bytes : null.device->userVertices()) {
            EXPECT_EQ(bytes.size(), sizeof(Quad));
            std::memcpy(quads.emplace_back().data(), bytes.data(), sizeof(Quad));
        }
        return quads;
    }

    TempFolder folder;
    std::optional<GameFolder> gameFolder;
    NullRender null{keepingVertices()};
    Base::RCRef<ResPack> pack_;
    Base::RCRef<ResFont> resource;
};

// Left, top, right and bottom of a quad, and its u and v ranges.
struct QuadEdges {
    float left, top, right, bottom, u0, v0, u1, v1;
};

QuadEdges edges(const Quad& q) {
    return {q[0], q[1], q[12], q[13], q[4], q[5], q[16], q[17]};
}

void expectEdges(const Quad& quad, const QuadEdges& expected) {
    const QuadEdges e = edges(quad);
    EXPECT_FLOAT_EQ(e.left, expected.left);
    EXPECT_FLOAT_EQ(e.top, expected.top);
    EXPECT_FLOAT_EQ(e.right, expected.right);
    EXPECT_FLOAT_EQ(e.bottom, expected.bottom);
    EXPECT_FLOAT_EQ(e.u0, expected.u0);
    EXPECT_FLOAT_EQ(e.v0, expected.v0);
    EXPECT_FLOAT_EQ(e.u1, expected.u1);
    EXPECT_FLOAT_EQ(e.v1, expected.v1);
}

}  // namespace

TEST_F(FontDrawTest, EachGlyphIsOneFanOfScreenVerticesWithTheFontTechnique) {
    const std::vector<Quad> quads = draw({textRun(u"ab")}, textBox(200), 5);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(null.calls({"DrawPrimitiveUP"}),
              (std::vector<std::string>(2, "DrawPrimitiveUP(6, 2, 24)")));
    for (const Quad& quad : quads) {
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(quad[size_t(corner * 6 + 2)], 0.0f);
            EXPECT_EQ(quad[size_t(corner * 6 + 3)], 1.0f);
        }
        // Fan order: top left, top right, bottom right, bottom left.
        EXPECT_EQ(quad[6], quad[12]);
        EXPECT_EQ(quad[7], quad[1]);
        EXPECT_EQ(quad[18], quad[0]);
        EXPECT_EQ(quad[19], quad[13]);
    }
}

TEST_F(FontDrawTest, TheFirstGlyphOfALineIgnoresItsLeadAndTheNextOnesDoNot) {
    const std::vector<Quad> quads = draw({textRun(u"ab")}, textBox(200), 5, 10);
    ASSERT_EQ(quads.size(), 2u);
    // The line's baseline is b's ascent, 15; a rises 14.
    expectEdges(quads[0], {0, 11, 8, 27, 0, 0, 8 / 256.0f, 16 / 256.0f});
    expectEdges(quads[1], {10, 10, 18, 26, 10 / 256.0f, 32 / 256.0f, 18 / 256.0f, 48 / 256.0f});
}

TEST_F(FontDrawTest, TheLastPageHasItsOwnHeight) {
    const std::vector<Quad> quads = draw({textRun(u"bW", 10)}, textBox(200), 5);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(edges(quads[0]).v0, 32 / 256.0f);  // page 1 of 3: 256 high
    EXPECT_FLOAT_EQ(edges(quads[0]).v1, 48 / 256.0f);
    EXPECT_FLOAT_EQ(edges(quads[1]).v0, 24 / 64.0f);  // page 2, the last: 64 high
    EXPECT_FLOAT_EQ(edges(quads[1]).v1, 40 / 64.0f);
}

TEST_F(FontDrawTest, SpacesNeverDraw) {
    EXPECT_EQ(draw({textRun(u"a b")}, textBox(200), 5).size(), 2u);
    EXPECT_TRUE(draw({textRun(u"   ")}, textBox(200), 5).empty());
    EXPECT_TRUE(null.calls({"DrawPrimitiveUP"}).empty());
}

// "i" is 5 wide, "m" 10 wide (u 100 to 110).
TEST_F(FontDrawTest, CuttingFlagsCutGlyphsAtTheBoxEdgesAndTheirTexturesInProportion) {
    const float m0 = 100 / 256.0f, m1 = 110 / 256.0f;
    // The right edge of "m" at 1.5 of the box: cut at the edge, half its texture left; the
    // next glyph starts beyond the edge and is skipped.
    std::vector<Quad> quads = draw({textRun(u"imm")}, textBox(10), 5);
    ASSERT_EQ(quads.size(), 2u);
    expectEdges(quads[1], {5, 0, 10, 16, 100 / 256.0f, 0, 105 / 256.0f, 16 / 256.0f});

    // Right aligned in a box of 15: "m" from -15 to -5 is skipped but moves the pen, the next
    // one from -5 to 5 keeps the right half of its texture, the last is whole.
    quads = draw({textRun(u"mmm", 20, 2)}, textBox(15), 5);
    ASSERT_EQ(quads.size(), 2u);
    expectEdges(quads[0], {0, 0, 5, 16, 105 / 256.0f, 0, m1, 16 / 256.0f});
    expectEdges(quads[1], {5, 0, 15, 16, m0, 0, m1, 16 / 256.0f});

    // Cut on both sides: centred in a box of 5, from -2.5 to 7.5.
    quads = draw({textRun(u"m", 20, 1)}, textBox(5), 5);
    ASSERT_EQ(quads.size(), 1u);
    expectEdges(quads[0], {0, 0, 5, 16, 102.5f / 256.0f, 0, 107.5f / 256.0f, 16 / 256.0f});

    // Cut at the bottom: a box 8 high keeps half of the glyph's 16 rows.
    quads = draw({textRun(u"m")}, textBox(100, 8), 5);
    ASSERT_EQ(quads.size(), 1u);
    expectEdges(quads[0], {0, 0, 10, 8, m0, 0, m1, 8 / 256.0f});
}

TEST_F(FontDrawTest, SkippingFlagsAllowATenThousandthOfTheBox) {
    struct Case {
        float boxWidth;
        size_t drawn;
    };
    // "m" ends at 10.
    const Case cases[] = {{10, 1}, {10 / 1.00005f, 1}, {10 / 1.001f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxWidth);
        EXPECT_EQ(draw({textRun(u"m")}, textBox(c.boxWidth), 2).size(), c.drawn);
    }
    // Without flags nothing is cut or skipped.
    const std::vector<Quad> quads = draw({textRun(u"m")}, textBox(5), 0);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(edges(quads[0]).right, 10.0f);
}

TEST_F(FontDrawTest, JustifiedLinesSpreadTheRestOfTheBoxOverTheirSpaces) {
    // "m m m" is 40 wide: 60 to share between two spaces.
    const std::vector<Quad> quads = draw({textRun(u"m m m", 20, 3)}, textBox(100), 5);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(edges(quads[1]).left, 15 + 30);
    EXPECT_FLOAT_EQ(edges(quads[2]).left, 30 + 60);
}

TEST_F(FontDrawTest, QuadsAreMappedIntoTheBox) {
    // A sheared box of edges 100 long: its left edge runs (60, 80) down from (10, 20).
    const std::array<float, 12> box = {10, 20, 3, 110, 20, 3, 170, 100, 3, 70, 100, 3};
    const std::vector<Quad> quads = draw({textRun(u"m")}, box, 5);
    ASSERT_EQ(quads.size(), 1u);
    // The glyph from (0, 0) to (10, 16) of the box: fractions 0.1 across and 0.16 down.
    EXPECT_FLOAT_EQ(quads[0][0], 10);
    EXPECT_FLOAT_EQ(quads[0][1], 20);
    EXPECT_FLOAT_EQ(quads[0][12], 10 + 0.16f * 60 + 0.1f * 100);
    EXPECT_FLOAT_EQ(quads[0][13], 20 + 0.16f * 80);
}

TEST_F(FontDrawTest, NothingIsDrawnInABoxWithoutWidthOrHeight) {
    EXPECT_TRUE(draw({textRun(u"m")}, textBox(0), 0).empty());
    EXPECT_TRUE(draw({textRun(u"m")}, textBox(100, 0), 0).empty());
}

TEST_F(FontDrawTest, TheServiceHandsGlyphVerticesToTheDeviceAsScreenPositions) {
    ASSERT_NE(resource->service->technique(), nullptr);
    float vertices[4][5];
    for (float* vertex : vertices) {
        const float given[5] = {10, 20, 5, 0.25f, 0.5f};
        std::copy(given, given + 5, vertex);
    }
    resource->service->drawGlyph(0, 'a', 0, &vertices[0][0]);
    ASSERT_EQ(null.device->userVertices().size(), 1u);
    Quad sent;
    std::memcpy(sent.data(), null.device->userVertices()[0].data(), sizeof sent);
    const std::array<float, 6> expected = {10, 20, 0, 1, 0.25f, 0.5f};
    for (size_t corner = 0; corner < 4; ++corner)
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sent.begin() + corner * 6))
            << "corner " << corner;
}

TEST_F(FontDrawTest, AServiceWithoutTheTechniqueDrawsNothing) {
    // Read from the game folder, outside any pack.
    std::shared_ptr<AFNSERV> service;
    std::shared_ptr<NuboFont> font = AFNSERV::createFont("font\\test", false, service);
    EXPECT_EQ(service->technique(), nullptr);
    const TextRun run = textRun(u"ab");
    font->buildText(&run, 1, int32_t(sizeof run));
    float height = 0;
    font->layout(textBox(100).data(), &height);
    font->draw(0, 5);
    EXPECT_TRUE(null.device->userVertices().empty());
}

TEST_F(FontDrawTest, PagesMoveDownWhenOneIsRemoved) {
    AFNSERV service(false);
    std::vector<ResImage*> cached;
    for (const char* name : {"font\\test0", "font\\test1", "font\\test2"}) {
        EXPECT_EQ(service.addPage(name), int32_t(cached.size()));
        cached.push_back(ResourceMgr::instance().getImage(name, 1).get());
    }
    service.removePage(1);
    ASSERT_EQ(service.pages().size(), 2u);
    EXPECT_EQ(service.pages()[0].get(), cached[0]);
    EXPECT_EQ(service.pages()[1].get(), cached[2]);
}

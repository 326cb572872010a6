// Texts: their font, their bytes, where they are laid out and how they are drawn.
#include "render/AFNSERV.h"
#include "render/NuboFontImpl.h"
#include "render/RTech.h"
#include "ui/Button.h"
#include "ui/StaticText.h"

#include "WidgetFixture.h"

#include <algorithm>
#include <cstring>

namespace {

// One glyph quad as drawn: {x, y, z, rhw, u, v} for top left, top right, bottom right, bottom
// left.
struct GlyphQuad {
    float v[4][6];
};

class StaticTextTest : public WidgetTest {
protected:
    // Reads back every vertex buffer the device has recorded so far, one quad from each. A caller
    // that wants only the latest draw has to cut off the earlier ones itself.
    std::vector<GlyphQuad> glyphs() const {
        std::vector<GlyphQuad> quads;
        for (const std::vector<uint8_t>& bytes : null.device->userVertices()) {
            EXPECT_EQ(bytes.size(), sizeof(GlyphQuad));
            GlyphQuad quad;
            // The smaller size is copied, so a buffer of unexpected length fails the check above
            // without reading or writing out of bounds.
            std::memcpy(&quad, bytes.data(), std::min(bytes.size(), sizeof quad));
            quads.push_back(quad);
        }
        return quads;
    }

    // Each glyph is drawn with a call of its own, so the number of calls is the number of glyphs.
    size_t glyphDraws() const { return null.calls({"DrawPrimitiveUP"}).size(); }
};

TEST_F(StaticTextTest, AMissingFontGivesGameFontAndItsName) {
    GUI::StaticText text;
    text.setFont("mapFont");
    EXPECT_EQ(text.fontName(), "mapFont");
    // Kept to show that the failed lookup below does not simply leave the previous font in place.
    ResFont* map = text.font();
    text.setFont("noSuchFont");
    EXPECT_EQ(text.fontName(), "gameFont");
    ASSERT_NE(text.font(), nullptr);
    EXPECT_NE(text.font(), map);
    EXPECT_EQ(text.font(), ResourceMgr::instance().getFont("font\\gameFont", true).get());
}

// Runs without the widget fixture, so there is no font to be found. The geometry must still count
// as valid after drawing.
TEST(StaticTextWithoutFonts, NoFontBuildsAndDrawsNothing) {
    GUI::StaticText text;
    EXPECT_EQ(text.font(), nullptr);
    EXPECT_EQ(text.fontName(), "gameFont");
    text.setText("words");
    GUI::GUIDrawer drawer;
    text.drawTree(&drawer);
    EXPECT_TRUE(text.isGeometryValid());
}

TEST_F(StaticTextTest, SetTextWidensEachByteAndKeepsAtMost4999) {
    GUI::StaticText text;
    // The bytes are widened as unsigned values: 0xc0 becomes U+00C0, where a sign-extended char
    // would give 0xffc0.
    text.setText("A\xc0\xff\x7f");
    EXPECT_EQ(text.textRun.text, (std::u16string{u'A', u'\u00c0', u'\u00ff', u'\x7f'}));
    EXPECT_FALSE(text.isGeometryValid());
    const std::string longText(6000, 'x');
    text.setText(longText.c_str());
    EXPECT_EQ(text.textRun.text.size(), 4999u);
    // A null pointer is accepted and empties the text.
    text.setText(nullptr);
    EXPECT_TRUE(text.textRun.text.empty());
}

TEST_F(StaticTextTest, AnEmptyTextLaysOutAndDrawsNothing) {
    auto* font = dynamic_cast<NuboFontImpl*>(
        ResourceMgr::instance().getFont("font\\gameFont", true)->font.get());
    ASSERT_NE(font, nullptr);
    GUI::StaticText other;
    other.setText("other");
    // This leaves one run in the shared font, which makes a run added or dropped by the empty text
    // visible.
    other.rebuild();
    GUI::StaticText text;
    text.drawTree(&manager.drawer());
    ASSERT_EQ(font->runs().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // run begins with "other".
    EXPECT_EQ(font->runs()[0].text.rfind(u"other", 0), 0u);
    EXPECT_EQ(glyphDraws(), 0u);
}

TEST_F(StaticTextTest, TheTextIsLaidOutInTheRectangleFromItsCornersInOrder) {
    GUI::BaseComponent window;
    window.setPosition(20, 10);
    auto* text = new GUI::StaticText;
    window.addChild(text);
    text->setPosition(10, 10);
    text->setSize(60, 40);
    text->textOffsetX = 5;
    text->setText("WMW");
    // The rectangle: x 35 .. 95, y 20 .. 60.
    for (int32_t align : {0, 2}) {
        SCOPED_TRACE(align);
        null.device->clearCalls();
        // Clearing the calls does not clear the recorded vertices, so the glyphs of the earlier
        // pass are counted here and cut off after the draw.
        const size_t before = glyphs().size();
        text->textRun.align = align;
        text->textOffsetY = 10;
        // The alignment and the offset are set directly on the fields, so the text has to be told
        // that its layout is out of date.
        text->invalidate();
        window.drawTree(&manager.drawer());
        std::vector<GlyphQuad> drawn = glyphs();
        drawn.erase(drawn.begin(), drawn.begin() + std::ptrdiff_t(before));
        ASSERT_EQ(drawn.size(), 3u);
        float left = 1e9f, right = -1e9f;
        for (const GlyphQuad& q : drawn) {
            // Top left, top right, bottom right, bottom left; u and v grow with x and y.
            EXPECT_LT(q.v[0][0], q.v[1][0]);
            EXPECT_EQ(q.v[0][1], q.v[1][1]);
            EXPECT_LT(q.v[1][1], q.v[2][1]);
            EXPECT_EQ(q.v[3][0], q.v[0][0]);
            EXPECT_LT(q.v[0][4], q.v[1][4]);
            EXPECT_LT(q.v[0][5], q.v[3][5]);
            for (const auto& corner : q.v) {
                EXPECT_GE(corner[0], 35);
                EXPECT_LE(corner[0], 95);
                EXPECT_GE(corner[1], 20 + 10);  // the draw's offset y
                EXPECT_LE(corner[1], 60);
                left = std::min(left, corner[0]);
                right = std::max(right, corner[0]);
            }
        }
        // The last glyph's margin, a quarter of an em, stays inside the rectangle.
        if (align == 0)
            EXPECT_LT(left, 35 + 4);
        else
            EXPECT_GT(right, 95 - 6);
    }
}

TEST_F(StaticTextTest, TheCaptionIsCentredVertically) {
    GUI::Button button;
    button.setSize(100, 40);
    button.textRun.size = 30;
    button.layoutCaption();
    // Half the height left over: (40 - 30) / 2 = 5.
    EXPECT_EQ(button.textOffsetY, 5);
    button.setSize(100, 60);
    button.textRun.size = 24;
    // A rebuild must lay out the caption again by itself: (60 - 24) / 2 = 18.
    button.rebuild();
    EXPECT_EQ(button.textOffsetY, 18);
}

TEST_F(StaticTextTest, TwoTextsOfOneFontEachDrawTheirOwnWordsEveryFrame) {
    GUI::BaseComponent screen;
    auto* first = new GUI::StaticText;
    auto* second = new GUI::StaticText;
    screen.addChild(first);
    screen.addChild(second);
    first->setText("ab");
    second->setText("cdef");
    for (int frame = 0; frame < 3; ++frame) {
        null.device->clearCalls();
        screen.drawTree(&manager.drawer());
        // Two glyphs from the first text and four from the second. A text drawn with the other's
        // words would change the sum.
        EXPECT_EQ(glyphDraws(), 6u) << "frame " << frame;
        // The text is out of date again right after drawing, so it is laid out anew in the next
        // frame and does not rely on what the shared font still holds.
        EXPECT_FALSE(first->isGeometryValid());
    }
}

TEST_F(StaticTextTest, TheTextColourReachesTheFontTechniqueWithTheOpacity) {
    // The shader constant checked below depends on the capability level, so another level ends the
    // case here.
    ASSERT_EQ(g_render->getCapsLevel(), 2);
    GUI::BaseComponent window;
    window.setScale(0.6f);
    auto* text = new GUI::StaticText;
    window.addChild(text);
    text->setText("x");
    text->colour = 0xff3366cc;  // the top byte is ignored
    window.drawTree(&manager.drawer());
    // Alpha trunc(0.6 x 255) = 153, red, green and blue, each / 255; the shader's register holds
    // them as red, green, blue, alpha.
    const std::vector<std::string> constants = null.calls({"SetPixelShaderConstantF(0,"});
    ASSERT_FALSE(constants.empty());
    // The last write is the one that counts. 0x33, 0x66 and 0xcc are 51, 102 and 204, which
    // divided by 255 give 0.2, 0.4 and 0.8.
    EXPECT_EQ(constants.back(), "SetPixelShaderConstantF(0, 0.2 0.4 0.8 0.6)");
    EXPECT_EQ(text->font()->service->technique(), manager.drawer().fontTechnique());
}

}  // namespace

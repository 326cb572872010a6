/*
 * Renders one sample font and checks its glyph table, kerning and texture pages against each
 * other, then reads the same data back through the image reader and the font library from memory.
 * The font is rendered once and shared, so the tests treat it as read-only. Glyph rectangles link
 * the two halves: the table tests measure them, and the page test uses them to decide which texels
 * may carry ink. The last test leaves the font aside and checks how rendered text is wrapped.
 */
#include "builder/SampleFonts.h"
#include "render/FontTestSupport.h"
#include "render/MemoryImageService.h"
#include "render/NuboFontImpl.h"
#include "render/RIMAGE.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The local static is filled at the first call and handed out afterwards, so references into its
// glyphs stay valid between calls.
const Builder::SampleFont& systemFont() {
    static const Builder::SampleFont font = Builder::renderSampleFont("font\\sysFont", 32);
    return font;
}

// Searches by the signed 16-bit form in which the table stores codes. The character must be one
// the font holds, since the match is returned by reference.
const AfnGlyph& glyphOf(char16_t code) {
    const std::vector<AfnGlyph>& glyphs = systemFont().file.glyphs;
    auto found = std::find_if(glyphs.begin(), glyphs.end(), [code](const AfnGlyph& glyph) {
        return glyph.code == int16_t(code);
    });
    EXPECT_NE(found, glyphs.end()) << int(code);
    return *found;
}

// Half-open on both axes: uMin 10 and uMax 20 cover columns 10 to 19, and equal vMin and vMax
// cover nothing.
bool inside(const AfnGlyph& glyph, int32_t x, int32_t y) {
    return x >= glyph.uMin && x < glyph.uMax && y >= glyph.vMin && y < glyph.vMax;
}

}  // namespace

TEST(SampleFonts, HoldEverySampleCharacterOnceInTheStyleMain) {
    const std::u16string characters = Builder::sampleCharacters();
    for (char16_t expected : std::u16string_view(u" Az~АяЁё«»—№"))
        EXPECT_NE(characters.find(expected), std::u16string::npos);
    // U+007F comes right after '~' and is a control character, so a plain run of codes has to stop
    // before it.
    EXPECT_EQ(characters.find(u'\u007f'), std::u16string::npos);
    const Formats::AfnFileDesc& file = systemFont().file;
    EXPECT_EQ(file.styles, std::vector<std::string>{"main"});
    ASSERT_EQ(file.glyphs.size(), characters.size());
    // Glyphs stand in the order of the characters, so equal sizes and equal codes at each index
    // leave none missing or added.
    for (size_t k = 0; k < characters.size(); ++k) {
        const AfnGlyph& glyph = file.glyphs[k];
        SCOPED_TRACE(int(characters[k]));
        EXPECT_EQ(glyph.code, int16_t(characters[k]));
        EXPECT_EQ(glyph.style, 0);
        // Equality is allowed for a glyph without height; the page test skips those when it looks
        // for ink.
        EXPECT_GE(glyph.vMax, glyph.vMin);
    }
    // Only the sum of the three parts is the advance; lead alone can be negative, as for 'x' in
    // the next test.
    const AfnGlyph& space = glyphOf(u' ');
    EXPECT_GT(space.lead + space.body + space.tail, 5.0f);
}

// Every glyph is a cell of the line, 1.45 ems high: its top is the line's top, the same height
// over the baseline for all, and a margin of 0.25 ems (8 texels at 32) on both sides keeps a text
// clear of its box's edges.
TEST(SampleFonts, EveryGlyphIsACellOfTheLineWithMarginsOnBothSides) {
    const Formats::AfnFileDesc& file = systemFont().file;
    // 1.45 ems at 32 make 46.4, held as the whole number 46.
    EXPECT_EQ(file.lineHeight, 46.0f);
    constexpr float margin = 8;
    for (const AfnGlyph& glyph : file.glyphs) {
        SCOPED_TRACE(int(glyph.code));
        EXPECT_EQ(glyph.ascent, 33.0f);
        EXPECT_LE(glyph.vMax - glyph.vMin, file.lineHeight);
        // The left margin lies in the texture, the right one only in the advance.
        EXPECT_EQ(glyph.body, glyph.uMax - glyph.uMin + margin);
    }
    // Capitals stand on the baseline: their cell ends there; a descender reaches below it.
    EXPECT_EQ(glyphOf(u'H').vMax - glyphOf(u'H').vMin, glyphOf(u'H').ascent);
    EXPECT_GT(glyphOf(u'g').vMax - glyphOf(u'g').vMin, glyphOf(u'g').ascent);
    EXPECT_LT(glyphOf(u'x').lead, 0.0f);
}

TEST(SampleFonts, KerningPairsComeFromTheFace) {
    const Formats::AfnFileDesc& file = systemFont().file;
    const AfnGlyph& a = glyphOf(u'A');
    const AfnKerning* pair = nullptr;
    // The kerning array is shared by all glyphs; only the slice of kerningCount entries from
    // firstKerning belongs to 'A'.
    for (int32_t k = a.firstKerning; k < a.firstKerning + a.kerningCount; ++k)
        if (file.kerning[size_t(k)].next == int16_t(u'V')) pair = &file.kerning[size_t(k)];
    ASSERT_NE(pair, nullptr);
    // The adjustment already includes the glyph's tail, so the kerning proper is the difference: a
    // tail of 3 goes with an adjustment of 1.
    EXPECT_EQ(pair->adjustment - a.tail, -2.0f);
    // Each glyph's pairs follow the previous glyph's.
    int32_t next = 0;
    // Counts of 2, 0 and 3 give starts of 0, 2 and 2 and a total of 5, which must be the whole
    // array.
    for (const AfnGlyph& glyph : file.glyphs) {
        EXPECT_EQ(glyph.firstKerning, next);
        next += glyph.kerningCount;
    }
    EXPECT_EQ(size_t(next), file.kerning.size());
}

TEST(SampleFonts, PagesAreWhiteWithTheCoverageInAlphaAndTheLastIsCutToItsUse) {
    const Builder::SampleFont& font = systemFont();
    const Formats::AfnFileDesc& file = font.file;
    ASSERT_GE(file.pageCount, 1);
    ASSERT_EQ(font.pages.size(), size_t(file.pageCount));
    EXPECT_EQ(file.pageWidth, 512);
    EXPECT_EQ(file.pageHeight, 512);
    float lastBottom = 0;
    for (const AfnGlyph& glyph : file.glyphs)
        if (glyph.page == file.pageCount - 1) lastBottom = std::max(lastBottom, glyph.vMax);
    // One row is kept below the lowest rectangle: a bottom at 200 gives a height of 201.
    EXPECT_EQ(float(file.lastPageHeight), lastBottom + 1);

    MemoryImageService service;
    for (int32_t page = 0; page < file.pageCount; ++page) {
        SCOPED_TRACE(page);
        const std::string name = "font\\sysFont" + std::to_string(page);
        // The stored file carries the extension, while open and RIMAGE take the bare name.
        service.files[name + ".atx"] = font.pages[size_t(page)];
        ASSERT_TRUE(service.open(name, false, false));
        RIMAGE image(service, name, false, false);
        EXPECT_EQ(image.getFormat(), ImageFormat::a8r8g8b8);
        EXPECT_EQ(image.getWidth(), 512);
        EXPECT_EQ(image.getHeight(), page + 1 == file.pageCount ? file.lastPageHeight : 512);
        std::vector<const AfnGlyph*> onPage;
        for (const AfnGlyph& glyph : file.glyphs)
            if (glyph.page == page) onPage.push_back(&glyph);
        // Runs parallel to onPage: the highest alpha met inside each glyph's rectangle.
        std::vector<float> strongest(onPage.size(), 0.0f);
        // Counted here and checked after the loops, so a bad page gives one failure for each rule
        // instead of up to 262144, one for each texel.
        int32_t strayTexels = 0, tintedTexels = 0, inkInMargins = 0;
        for (int32_t y = 0; y < image.getHeight(); ++y) {
            for (int32_t x = 0; x < image.getWidth(); ++x) {
                const Color texel = image.getPixel(x, y);
                // Transparent texels must be white too, because filtering mixes their colour into
                // the glyph's edge.
                tintedTexels += texel.r != 1 || texel.g != 1 || texel.b != 1;
                bool covered = false;
                for (size_t g = 0; g < onPage.size(); ++g) {
                    if (!inside(*onPage[g], x, y)) continue;
                    covered = true;
                    strongest[g] = std::max(strongest[g], texel.a);
                    // The margin is the rectangle's first 8 columns: with uMin at 10, columns 10
                    // to 17 must be clear.
                    inkInMargins += x < onPage[g]->uMin + 8 && texel.a != 0;
                }
                strayTexels += !covered && texel.a != 0;
            }
        }
        EXPECT_EQ(tintedTexels, 0);
        EXPECT_EQ(strayTexels, 0);
        EXPECT_EQ(inkInMargins, 0);
        for (size_t g = 0; g < onPage.size(); ++g) {
            // A glyph without height has no texel to measure; any other must reach more than half
            // coverage somewhere, or its rectangle points at empty texture.
            if (onPage[g]->vMax > onPage[g]->vMin) {
                EXPECT_GT(strongest[g], 0.5f) << onPage[g]->code;
            }
        }
        // A texel of transparent border around every glyph: no two glyphs touch.
        for (const AfnGlyph* a : onPage) {
            for (const AfnGlyph* b : onPage) {
                if (a == b || a->vMax == a->vMin || b->vMax == b->vMin) continue;
                // One side out of four is enough to part two glyphs. With uMax at 20 the neighbour
                // may begin at 22, which leaves columns 20 and 21 as one border texel for each.
                EXPECT_TRUE(a->uMax + 2 <= b->uMin || b->uMax + 2 <= a->uMin ||
                            a->vMax + 2 <= b->vMin || b->vMax + 2 <= a->vMin);
            }
        }
    }
}

TEST(SampleFonts, ReadBackThroughTheFontLibrary) {
    MemoryFontService service;
    service.files["font\\sysFont.afn"] = Formats::afnBytes(systemFont().file);
    std::unique_ptr<NuboFontImpl> font = NuboFontImpl::create("font\\sysFont", service);
    EXPECT_EQ(font->header().glyphCount, int32_t(systemFont().file.glyphs.size()));
    EXPECT_EQ(service.pages.size(), size_t(systemFont().file.pageCount));
    EXPECT_EQ(service.pages.front(), "font\\sysFont0");
}

TEST(SampleFonts, ATextIsWrappedAtSpacesToTheWidthAsked) {
    // A width of 1000 keeps the text on one line, which gives the height to compare the wrapped
    // text with.
    const Builder::TextImage line = Builder::renderText(u"Время до конца", 16, 1000);
    const Builder::TextImage wrapped = Builder::renderText(u"Время до конца", 16, 60);
    ASSERT_GT(line.width, 60);
    EXPECT_LE(wrapped.width, 60);
    // At 60 each of the three words takes a line of its own.
    EXPECT_EQ(wrapped.height, 3 * line.height);
    EXPECT_EQ(wrapped.coverage.size(), size_t(wrapped.width) * size_t(wrapped.height));
    EXPECT_GT(*std::max_element(wrapped.coverage.begin(), wrapped.coverage.end()), 200);
    // A word longer than the width keeps its own line.
    EXPECT_GT(Builder::renderText(u"Время", 16, 10).width, 10);
}

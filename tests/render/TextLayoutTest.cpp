/*
 * Lays out short texts with a test font in boxes of a given width and compares the resulting lines
 * with expected strings. The fixture stores the font file in an in-memory service and creates the
 * font from it. Most checks go through lay(), which passes the runs to buildText, then calls
 * layout, then turns each line into text with describe(). The last test stops after buildText and
 * looks at the words and runs it leaves behind.
 */
#include "core/base/Utf8.h"
#include "formats/AfnWriter.h"
#include "render/FontTestSupport.h"
#include "render/NuboFontImpl.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A line as words joined by '|', then its width, x offset, height, baseline and space count.
std::string describe(const TextLine& line) {
    std::string words;
    for (const TextWord& word : line.words) {
        if (!words.empty()) words += '|';
        // The code is cut to one UTF-16 unit, so a character that needs a surrogate pair could not
        // be shown here.
        for (const TextGlyph& glyph : word.glyphs) words += Base::utf8FromUtf16(std::u16string(1, char16_t(glyph.code)));
    }
    char numbers[96];
    // %g drops trailing zeros, so 20 prints as "20" and 37.5 as "37.5"; the expected strings rely
    // on it.
    std::snprintf(numbers, sizeof numbers, " w%g x%g h%g b%g s%d", line.width, line.xOffset,
                  line.height, line.baseline, line.spaceCount);
    return words + numbers;
}

class TextLayoutTest : public testing::Test {
protected:
    // The file has to be in the service before create runs. Its key carries the extension, while
    // the name given to create does not.
    TextLayoutTest() {
        service.files["font\\test.afn"] = Formats::afnBytes(testFontFile());
        font = NuboFontImpl::create("font\\test", service);
    }

    // The lines of the runs laid out in a box of that width.
    std::vector<std::string> lay(const std::vector<TextRun>& runs, float width,
                                 float* height = nullptr) {
        // buildText replaces the text of the call before, so one test can call lay several times
        // on the same font. The last argument is the distance in bytes from one run to the next.
        font->buildText(runs.data(), int32_t(runs.size()), int32_t(sizeof(TextRun)));
        // Starts at a value no layout gives, so a height that was never written shows up; even an
        // empty text has to write 0.
        float total = -1;
        EXPECT_EQ(font->layout(textBox(width).data(), &total), 0);
        if (height) *height = total;
        std::vector<std::string> lines;
        for (const TextLine& line : font->lines()) lines.push_back(describe(line));
        return lines;
    }

    // Declared before the font, so it is built first and destroyed last.
    MemoryFontService service;
    std::unique_ptr<NuboFontImpl> font;
};

TextRun styled(std::u16string text, const char* style) {
    TextRun run = textRun(std::move(text));
    run.style = style;
    return run;
}

// The spacing is a fraction of the font size: 0.1 at size 20 adds 2 between characters.
TextRun spaced(std::u16string text, float spacing) {
    TextRun run = textRun(std::move(text));
    run.spacing = spacing;
    return run;
}

}  // namespace

// Widths at size 20 (scale 1): "a" and "b" are 9 wide with a lead of 1 before and a trailing
// advance of 1 after, the space 5, "m" 10.
TEST_F(TextLayoutTest, BreaksWordsIntoLines) {
    struct Case {
        const char* what;
        std::vector<TextRun> runs;
        float boxWidth;
        std::vector<std::string> lines;
        float height;
    };
    // A line's width leaves out the lead of its first word and the trailing advance of its last:
    // "a b" is 8 + 1 + 5 + 1 + 8 = 23. In a box of 20 it wraps, and the spaces at the break
    // vanish. A blank line adds no line and no height. Align 1 puts half the free width before the
    // line, (100 - 25) / 2 = 37.5, and align 2 all of it. For sizes 10 and 16 the sum is 4 + 0.5 +
    // 0.8 + 6.4 = 11.7, and the larger size sets the height.
    const Case cases[] = {
        {"words and a space that fit", {textRun(u"a b")}, 100, {"a| |b w23 x0 h20 b15 s1"}, 20},
        {"too narrow for three words", {textRun(u"a b")}, 20,
         {"a w8 x0 h20 b14 s0", "b w8 x0 h20 b15 s0"}, 40},
        {"spaces at a wrap", {textRun(u"a   b")}, 20, {"a w8 x0 h20 b14 s0", "b w8 x0 h20 b15 s0"},
         40},
        {"a blank line", {textRun(u"a\n\nb")}, 100, {"a w8 x0 h20 b14 s0", "b w8 x0 h20 b15 s0"},
         40},
        {"a word wider than the box", {textRun(u"mmmm")}, 20, {"mmmm w40 x0 h20 b15 s0"}, 20},
        {"centred", {textRun(u"mmmm", 20, 1)}, 100, {"mmmm w40 x30 h20 b15 s0"}, 20},
        {"right", {textRun(u"mmmm", 20, 2)}, 100, {"mmmm w40 x60 h20 b15 s0"}, 20},
        {"justified", {textRun(u"m m", 20, 3)}, 100, {"m| |m w25 x0 h20 b15 s1"}, 20},
        {"the last run's align", {textRun(u"m", 20, 2), textRun(u" m", 20, 1)}, 100,
         {"m| |m w25 x37.5 h20 b15 s1"}, 20},
        {"sizes 10 and 16", {textRun(u"a", 10), textRun(u"b", 16)}, 100,
         {"ab w11.7 x0 h16 b12 s0"}, 16},
        {"a character the font lacks", {textRun(u"a#b")}, 100, {"ab w18 x0 h20 b15 s0"}, 20},
        {"a style without a space", {styled(u"a b", "nospace")}, 100, {"ab w18 x0 h20 b15 s0"},
         20},
        {"an unknown style", {styled(u"a b", "bold")}, 100, {}, 0},
        {"empty text", {textRun(u"")}, 100, {}, 0},
        {"no runs", {}, 100, {}, 0},
        {"Cyrillic", {textRun(u"Жюё ёЖ")}, 100, {"Жё| |ёЖ w51 x0 h20 b15 s1"}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float height = -1;
        EXPECT_EQ(lay(c.runs, c.boxWidth, &height), c.lines);
        EXPECT_FLOAT_EQ(height, c.height);
    }
}

// "A" (body 10, tail 2) before "V" has the pair's advance of -1 after its body.
TEST_F(TextLayoutTest, KernsOnlyBetweenCharactersOfOneRun) {
    // 10 - 1 + 10 = 19. Split into two runs, the pair falls back to the tail of "A": 10 + 2 + 10 =
    // 22.
    EXPECT_EQ(lay({textRun(u"AV")}, 100), (std::vector<std::string>{"AV w19 x0 h20 b15 s0"}));
    EXPECT_EQ(lay({textRun(u"A"), textRun(u"V")}, 100),
              (std::vector<std::string>{"AV w22 x0 h20 b15 s0"}));
    EXPECT_EQ(lay({textRun(u"A\nV")}, 100),
              (std::vector<std::string>{"A w10 x0 h20 b15 s0", "V w10 x0 h20 b15 s0"}));
    // Spacing (2 at 0.1 of size 20) follows a kerned pair as it follows any other.
    EXPECT_EQ(lay({spaced(u"AV", 0.1f)}, 100), (std::vector<std::string>{"AV w21 x0 h20 b15 s0"}));
    // No pair advance here: 10 + 2 + 2 + 10 = 24, with no spacing added after the last character.
    EXPECT_EQ(lay({spaced(u"AA", 0.1f)}, 100), (std::vector<std::string>{"AA w24 x0 h20 b15 s0"}));
}

TEST_F(TextLayoutTest, WordsKeepTheirRunsScaledGlyphsAndTrailingAdvance) {
    const TextRun runs[] = {textRun(u"a"), textRun(u"b\nab", 10)};
    font->buildText(runs, 2, int32_t(sizeof(TextRun)));
    // "a" and "b" join into one word across the run border, which gives "ab", a break, "ab" and
    // the closing break.
    ASSERT_EQ(font->words().size(), 4u);
    const TextWord& first = font->words()[0];
    ASSERT_EQ(first.glyphs.size(), 2u);
    EXPECT_EQ(first.glyphs[0].runIndex, 0);
    EXPECT_EQ(first.glyphs[1].runIndex, 1);
    EXPECT_EQ(first.glyphs[1].scale, 0.5f);
    EXPECT_EQ(first.glyphs[1].glyph.body, 4.0f);
    EXPECT_EQ(first.glyphs[1].glyph.uMax, 18.0f);  // the texture rectangle stays in texels
    EXPECT_EQ(first.lead, 1.0f);
    // Body and tail of "a", then lead, body and tail of "b" at half scale: 14. The word's own lead
    // of 1 is kept apart, but the trailing 0.5 is included.
    EXPECT_EQ(first.width, 8 + 1 + 0.5f + 4 + 0.5f);
    EXPECT_EQ(first.trailing, 0.5f);
    // Line breaks are words of their own; the last run ends with one more.
    EXPECT_EQ(font->words()[1].glyphs[0].code, u'\n');
    EXPECT_EQ(font->words()[3].glyphs[0].code, u'\n');
    // Two runs went in; the second is split at its line break.
    EXPECT_EQ(font->runs().size(), 3u);
    EXPECT_EQ(font->runs().back().text, u"ab\n");
}

#pragma once

#include "render/AfnRecords.h"

#include <cstdint>
#include <string>
#include <vector>

// A piece of text as callers describe it. '\n' breaks a line.
struct TextRun {
    std::u16string text;
    std::string style;  // a style name of the font
    float size = 0;     // height of a line of this run, in box units
    float spacing = 0;  // extra advance after every glyph, a fraction of size
    float reserved = 0;
    int32_t align = 0;  // 0 left, 1 centred, 2 right, 3 justified
    uint8_t option1 = 1;
    uint8_t option2 = 0;
    std::string language;  // "Neutral" or empty
    uint8_t option3 = 1;
};

// One glyph placed in a word: the record with its lengths scaled to box units (the texture
// rectangle unscaled).
struct TextGlyph {
    int16_t code = 0;
    int32_t runIndex = 0;  // the caller's run the character came from
    AfnGlyph glyph;
    float kerning = 0;
    float scale = 0;  // the run's size / the font's line height
};

struct TextWord {
    std::vector<TextGlyph> glyphs;
    float lead = 0;      // of its first glyph
    float width = 0;
    float trailing = 0;  // the advance after its last glyph, not part of the visible width
    int32_t align = 0;   // of the run of its last character
};

struct TextLine {
    std::vector<TextWord> words;
    float width = 0;
    int32_t spaceCount = 0;
    float height = 0;
    float baseline = 0;  // the largest scaled ascent of its glyphs
    float xOffset = 0;
    bool startsAfterWrap = false;
    int32_t align = 0;
};

// Clip flags of NuboFont::draw: cut glyphs at the box edges, or skip glyphs that pass them.
namespace TextClip {
constexpr int32_t cutHorizontally = 1;
constexpr int32_t skipHorizontally = 2;
constexpr int32_t cutVertically = 4;
constexpr int32_t skipVertically = 8;
}  // namespace TextClip

// A bitmap font: text runs are built into words of glyphs, laid out into lines inside a box of
// four corners and drawn glyph by glyph, each quad mapped into the box.
class NuboFont {
public:
    virtual ~NuboFont() = default;

    // The runs lie stride bytes apart. Replaces the words of the last build.
    virtual void buildText(const TextRun* runs, int32_t count, int32_t stride) = 0;
    // The box is four points of three floats: top left, top right, bottom right, bottom left.
    // Breaks the words into lines and gives their total height. Returns 0.
    virtual int32_t layout(const float box[12], float* outHeight) = 0;
    // Draws the lines of the last layout, the first line's top at top (box units).
    virtual void draw(float top, int32_t clipFlags) = 0;
};

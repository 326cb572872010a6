#pragma once

#include "formats/AfnWriter.h"
#include "formats/PackWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Builder {

// A font rendered from DejaVu Sans Condensed: its .afn contents and its pages as .atx files.
struct SampleFont {
    Formats::AfnFileDesc file;
    std::vector<Formats::Bytes> pages;
};

// The characters of every sample font: ASCII 32-126, Cyrillic А-я with Ё and ё, « » — №.
std::u16string sampleCharacters();

// The sample characters at pixelSize (the em) in one style, "main": white glyphs with their
// coverage in alpha on A8R8G8B8 pages 512 texels wide and high, the last page cut to the height it
// uses; each glyph a cell of a line 1.45 ems high with a margin of 0.25 ems on both sides;
// kerning pairs from the face's kerning table. The page images are named name0, name1, ...
// Throws Base::Errors::Simple when the face cannot be read or lacks a character.
SampleFont renderSampleFont(const std::string& name, int32_t pixelSize);

// A text set in the sample fonts' face at pixelSize, wrapped at spaces into lines no wider than
// maxWidth (a longer word keeps its own line): its coverage row after row, white on nothing.
struct TextImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> coverage;
};
// Throws Base::Errors::Simple when the face cannot be read or lacks a character.
TextImage renderText(const std::u16string& text, int32_t pixelSize, int32_t maxWidth);

// The technique "font" and the system font "font\sysFont": for the start-up packs.
void addSystemFont(Formats::PackWriter& pack, int32_t capsLevel);
// The technique "font", "font\gameFont" and "font\mapFont": for the global context's packs.
void addGameFonts(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder

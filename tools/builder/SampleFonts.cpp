// The sample fonts, rendered with FreeType from the system's DejaVu Sans Condensed (the build finds
// the file); the game itself only reads the .afn files and pages made here.
#include "builder/SampleFonts.h"

#include "builder/SampleImages.h"
#include "builder/SampleTechniques.h"
#include "core/base/Errors.h"
#include "core/res/Resource.h"
#include "render/IMAGE.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace Builder {

namespace {

constexpr int32_t pageSize = 512;
// Transparent texels around every glyph, so that filtering at its edges blends with nothing else.
constexpr int32_t padding = 1;

// The texts lay a line out as high as the font's line height and place every glyph's top at the
// line's top less the glyph's ascent below the baseline. So every glyph is a cell of the line:
// its top the same height over the baseline for all, and the baseline where a caption centred in
// its line looks centred, between the middles of the small and the capital letters. The line
// leaves room under the descenders, and each cell a margin on both sides, so that a text set
// from a box's edge keeps clear of the frame drawn there. In ems:
constexpr float lineEms = 1.45f;
constexpr float cellTopEms = 1.025f;  // over the baseline
constexpr float sideMarginEms = 0.25f;

// The cell's measures in texels at one pixel size.
struct CellMetrics {
    explicit CellMetrics(int32_t pixelSize)
        : lineHeight(int32_t(std::lround(lineEms * float(pixelSize)))),
          top(int32_t(std::lround(cellTopEms * float(pixelSize)))),
          margin(int32_t(std::lround(sideMarginEms * float(pixelSize)))) {}

    int32_t lineHeight, top, margin;
};

struct FreeTypeFace {
    explicit FreeTypeFace(int32_t pixelSize) {
        if (FT_Init_FreeType(&library) != 0)
            throw Base::Errors::Simple("FreeType cannot be initialised");
        if (FT_New_Face(library, SAMPLE_FONT_FILE, 0, &face) != 0) {
            FT_Done_FreeType(library);
            throw Base::Errors::Simple("The font face \"" SAMPLE_FONT_FILE "\" cannot be read");
        }
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    }
    ~FreeTypeFace() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_UInt index(char16_t character) const {
        FT_UInt found = FT_Get_Char_Index(face, character);
        if (found == 0)
            throw Base::Errors::Simple(
                Base::formatString("The font face \"%s\" has no glyph for U+%04X",
                                   SAMPLE_FONT_FILE, unsigned(character)));
        return found;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Glyph bitmaps placed row by row on pages of pageSize x pageSize texels.
class PagePacker {
public:
    // The top-left texel of a bitmap of that size, on the current page or a new one.
    void place(int32_t width, int32_t height, int32_t& page, int32_t& x, int32_t& y) {
        const int32_t cellWidth = width + 2 * padding, cellHeight = height + 2 * padding;
        if (x_ + cellWidth > pageSize) {
            x_ = 0;
            y_ += rowHeight_;
            rowHeight_ = 0;
        }
        if (y_ + cellHeight > pageSize) {
            pages_.push_back(std::vector<uint8_t>(pageSize * pageSize));
            x_ = y_ = rowHeight_ = 0;
        }
        page = int32_t(pages_.size()) - 1;
        x = x_ + padding;
        y = y_ + padding;
        x_ += cellWidth;
        rowHeight_ = std::max(rowHeight_, cellHeight);
    }

    // The coverage of every texel of a page, row by row.
    std::vector<uint8_t>& coverage(int32_t page) { return pages_[size_t(page)]; }
    int32_t pageCount() const { return int32_t(pages_.size()); }
    int32_t lastPageHeight() const { return y_ + rowHeight_; }

private:
    std::vector<std::vector<uint8_t>> pages_{std::vector<uint8_t>(pageSize * pageSize)};
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t rowHeight_ = 0;
};

// The glyph's bitmap in its cell: the cell's texture rectangle reaches from the line's top and the
// left margin to the bitmap's right and bottom edges, the texels around the bitmap transparent.
AfnGlyph renderGlyph(const FreeTypeFace& face, const CellMetrics& cell, char16_t character,
                     PagePacker& packer) {
    if (FT_Load_Glyph(face.face, face.index(character), FT_LOAD_RENDER) != 0)
        throw Base::Errors::Simple(
            Base::formatString("FreeType cannot render U+%04X", unsigned(character)));
    const FT_GlyphSlot slot = face.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int32_t width = int32_t(bitmap.width), rows = int32_t(bitmap.rows);
    const int32_t above = cell.top - slot->bitmap_top;
    if (rows > 0 && (above < 0 || above + rows > cell.lineHeight))
        throw Base::Errors::Simple(Base::formatString(
            "The glyph U+%04X of the sample font does not fit its line", unsigned(character)));
    AfnGlyph glyph;
    glyph.code = int16_t(character);
    glyph.lead = float(slot->bitmap_left - cell.margin);
    glyph.body = float(width + 2 * cell.margin);
    glyph.tail = float(slot->advance.x) / 64.0f - float(slot->bitmap_left + width + cell.margin);
    glyph.ascent = float(cell.top);
    const int32_t cellWidth = cell.margin + width, cellHeight = rows > 0 ? above + rows : 0;
    int32_t x = 0, y = 0;
    packer.place(cellWidth, cellHeight, glyph.page, x, y);
    std::vector<uint8_t>& coverage = packer.coverage(glyph.page);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < width; ++column)
            coverage[size_t(y + above + row) * pageSize + size_t(x + cell.margin + column)] =
                bitmap.buffer[ptrdiff_t(row) * bitmap.pitch + column];
    glyph.uMin = float(x);
    glyph.vMin = float(y);
    glyph.uMax = float(x + cellWidth);
    glyph.vMax = float(y + cellHeight);
    return glyph;
}

// Each glyph's pairs with every sample character that the face kerns after it. A pair's
// adjustment is the whole advance after the glyph's body: its tail plus the kerning.
void addKerning(const FreeTypeFace& face, const std::u16string& characters,
                Formats::AfnFileDesc& file) {
    if (!FT_HAS_KERNING(face.face)) return;
    for (AfnGlyph& glyph : file.glyphs) {
        const size_t first = file.kerning.size();
        const FT_UInt left = face.index(char16_t(glyph.code));
        for (char16_t next : characters) {
            FT_Vector delta{};
            FT_Get_Kerning(face.face, left, face.index(next), FT_KERNING_DEFAULT, &delta);
            if (delta.x != 0)
                file.kerning.push_back({int16_t(next), glyph.tail + float(delta.x) / 64.0f});
        }
        if (file.kerning.size() > size_t(INT16_MAX))
            throw Base::Errors::Simple(
                "The sample font has more kerning pairs than a glyph can index");
        glyph.firstKerning = int16_t(first);
        glyph.kerningCount = int16_t(file.kerning.size() - first);
    }
}

// White everywhere, the coverage in alpha, so that filtering never darkens an edge.
Formats::Bytes encodePage(const std::string& name, const std::vector<uint8_t>& coverage,
                          int32_t height) {
    MemoryImageService service;
    RIMAGE page(service, name, pageSize, height, ImageFormat::a8r8g8b8, 1, 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < pageSize; ++x)
            page.setPixel({float(coverage[size_t(y) * pageSize + size_t(x)]) / 255.0f, 1, 1, 1}, x,
                          y);
    page.save(false, 0);
    return service.files.at(name + ".atx");
}

// A font is rendered once per build, on its first use: the packs of every hardware level carry
// the same pages. As with images, a name is one font.
void addSampleFont(Formats::PackWriter& pack, const std::string& name, int32_t pixelSize) {
    static std::map<std::string, SampleFont> rendered;
    auto found = rendered.find(name);
    if (found == rendered.end())
        found = rendered.emplace(name, renderSampleFont(name, pixelSize)).first;
    const SampleFont& font = found->second;
    for (size_t page = 0; page < font.pages.size(); ++page)
        addImageEntry(pack, name + std::to_string(page), font.pages[page]);
    pack.addEntry({Base::intValue(resFont), Base::stringValue(name), Base::boolValue(true)},
                  {Formats::afnBytes(font.file)});
}

}  // namespace

std::u16string sampleCharacters() {
    std::u16string characters;
    for (char16_t c = u' '; c <= u'~'; ++c) characters += c;
    for (char16_t c = u'А'; c <= u'я'; ++c) characters += c;
    characters += u"Ёё«»—№";
    return characters;
}

SampleFont renderSampleFont(const std::string& name, int32_t pixelSize) {
    const FreeTypeFace face(pixelSize);
    const CellMetrics cell(pixelSize);
    const std::u16string characters = sampleCharacters();
    SampleFont font;
    font.file.styles = {"main"};
    font.file.lineHeight = float(cell.lineHeight);
    PagePacker packer;
    for (char16_t character : characters)
        font.file.glyphs.push_back(renderGlyph(face, cell, character, packer));
    addKerning(face, characters, font.file);

    font.file.pageCount = packer.pageCount();
    font.file.pageWidth = font.file.pageHeight = pageSize;
    font.file.lastPageHeight = packer.lastPageHeight();
    for (int32_t page = 0; page < packer.pageCount(); ++page) {
        const bool last = page == packer.pageCount() - 1;
        font.pages.push_back(encodePage(name + std::to_string(page), packer.coverage(page),
                                        last ? font.file.lastPageHeight : pageSize));
    }
    return font;
}

TextImage renderText(const std::u16string& text, int32_t pixelSize, int32_t maxWidth) {
    const FreeTypeFace face(pixelSize);
    const auto advance = [&](char16_t character) {
        if (FT_Load_Glyph(face.face, face.index(character), FT_LOAD_DEFAULT) != 0)
            throw Base::Errors::Simple(
                Base::formatString("FreeType cannot load U+%04X", unsigned(character)));
        return int32_t(face.face->glyph->advance.x / 64);
    };
    const auto widthOf = [&](const std::u16string& line) {
        int32_t width = 0;
        for (char16_t character : line) width += advance(character);
        return width;
    };
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t space = std::min(text.find(u' ', start), text.size());
        const std::u16string word = text.substr(start, space - start);
        if (!lines.empty() && widthOf(lines.back() + u' ' + word) <= maxWidth)
            lines.back() += u' ' + word;
        else
            lines.push_back(word);
        start = space + 1;
    }
    TextImage image;
    const int32_t lineHeight = int32_t(face.face->size->metrics.height / 64);
    const int32_t ascender = int32_t(face.face->size->metrics.ascender / 64);
    for (const std::u16string& line : lines) image.width = std::max(image.width, widthOf(line));
    image.height = lineHeight * int32_t(lines.size());
    image.coverage.assign(size_t(image.width) * size_t(image.height), 0);
    for (size_t row = 0; row < lines.size(); ++row) {
        int32_t pen = 0;
        const int32_t baseline = int32_t(row) * lineHeight + ascender;
        for (char16_t character : lines[row]) {
            if (FT_Load_Glyph(face.face, face.index(character), FT_LOAD_RENDER) != 0)
                throw Base::Errors::Simple(
                    Base::formatString("FreeType cannot render U+%04X", unsigned(character)));
            const FT_GlyphSlot slot = face.face->glyph;
            for (uint32_t y = 0; y < slot->bitmap.rows; ++y)
                for (uint32_t x = 0; x < slot->bitmap.width; ++x) {
                    const int32_t tx = pen + slot->bitmap_left + int32_t(x);
                    const int32_t ty = baseline - slot->bitmap_top + int32_t(y);
                    if (tx < 0 || ty < 0 || tx >= image.width || ty >= image.height) continue;
                    uint8_t& texel = image.coverage[size_t(ty) * size_t(image.width) + size_t(tx)];
                    const uint8_t glyph = slot->bitmap.buffer[ptrdiff_t(y) * slot->bitmap.pitch + x];
                    texel = std::max(texel, glyph);
                }
            pen += int32_t(slot->advance.x / 64);
        }
    }
    return image;
}

void addSystemFont(Formats::PackWriter& pack, int32_t capsLevel) {
    addFontTechnique(pack, capsLevel);
    addSampleFont(pack, "font\\sysFont", 32);
}

void addGameFonts(Formats::PackWriter& pack, int32_t capsLevel) {
    addFontTechnique(pack, capsLevel);
    addSampleFont(pack, "font\\gameFont", 32);
    // Map labels stand in lines 16 pixels high: drawn at the size they were rendered.
    addSampleFont(pack, "font\\mapFont", 11);
}

}  // namespace Builder

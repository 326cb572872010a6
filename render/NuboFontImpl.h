#pragma once

#include "core/base/Vector3.h"
#include "render/AfnRecords.h"
#include "render/NuboFont.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

class NuboFontService;

// The text box as drawing sees it: its corners, the lengths of its top and left edges, and the
// point at fractions (s, t) of them.
struct TextBox {
    explicit TextBox(const std::array<float, 12>& corners);
    Vector3 point(float s, float t) const;

    Vector3 p0, p1, p2, p3;
    float width, height;
};

// A font read from an ".afn" file: glyph records and kerning pairs grouped by named styles, and
// texture pages named after the font ("font\sysFont" has the pages font\sysFont0, 1, ...).
class NuboFontImpl : public NuboFont {
public:
    // Reads name + ".afn" through the service, then adds the pages. Throws Base::Errors::Simple
    // naming the font when the file is missing, short or corrupt; no page is added then.
    static std::unique_ptr<NuboFontImpl> create(const std::string& name, NuboFontService& service);
    // Removes the font's pages from the service.
    ~NuboFontImpl() override;
    NuboFontImpl(const NuboFontImpl&) = delete;
    NuboFontImpl& operator=(const NuboFontImpl&) = delete;

    void buildText(const TextRun* runs, int32_t count, int32_t stride) override;
    int32_t layout(const float box[12], float* outHeight) override;
    void draw(float top, int32_t clipFlags) override;

    // The glyph of character index of the run's text in the run's style; null when the font has
    // none. kerning: the pair adjustment towards the run's next character (texels), else 0.
    const AfnGlyph* findGlyph(const TextRun& run, size_t index, float& kerning) const;

    const AfnHeader& header() const { return header_; }
    const std::vector<TextRun>& runs() const { return runs_; }
    const std::vector<TextWord>& words() const { return words_; }
    const std::vector<TextLine>& lines() const { return lines_; }

private:
    explicit NuboFontImpl(NuboFontService& service) : service_(service) {}
    // Reads and checks the sections of the open file.
    void readFile();
    void checkRecords() const;
    // styleCount when no style has that name.
    int32_t findStyle(const std::string& name) const;
    // Line breaks cut the runs into pieces; characters without glyphs leave them.
    void splitRuns(const TextRun* runs, int32_t count, int32_t stride);
    // One word from the characters of a token: (piece, position) each.
    TextWord buildWord(std::span<const std::pair<size_t, size_t>> characters) const;
    void finishLine(TextLine& line, float boxWidth) const;
    // One glyph at (x, y) in box units, cut or skipped at the box edges as the flags say.
    void drawQuad(const TextBox& box, const TextGlyph& placed, float x, float y, int32_t clipFlags);

    NuboFontService& service_;
    AfnHeader header_;
    std::vector<std::string> styles_;
    std::vector<AfnKerning> kerning_;
    std::vector<AfnGlyph> glyphs_;
    std::vector<int32_t> pages_;  // the service's index of each page

    std::vector<TextRun> runs_;          // the pieces of the last build
    std::vector<int32_t> runSources_;    // the caller's run of each piece
    std::vector<float> callerSpacings_;  // spacing x size of each caller's run
    std::vector<TextWord> words_;
    std::vector<TextLine> lines_;
    std::array<float, 12> box_{};
};

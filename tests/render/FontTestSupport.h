#pragma once

#include "formats/AfnWriter.h"
#include "render/NuboFont.h"
#include "render/NuboFontService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// A font service over files in memory that keeps its pages as names and records each glyph
// drawn.
class MemoryFontService : public NuboFontService {
public:
    struct DrawnGlyph {
        int32_t runIndex;
        int32_t code;
        int32_t page;
        std::array<float, 20> vertices;
    };

    void drawGlyph(int32_t runIndex, int32_t glyphCode, int32_t page,
                   const float* vertices) override {
        DrawnGlyph drawn{runIndex, glyphCode, page, {}};
        std::memcpy(drawn.vertices.data(), vertices, sizeof drawn.vertices);
        drawn_.push_back(drawn);
    }
    int32_t addPage(const char* name) override {
        pages.emplace_back(name);
        return int32_t(pages.size()) - 1;
    }
    void removePage(int32_t index) override {
        ASSERT_TRUE(index >= 0 && size_t(index) < pages.size()) << "no page " << index;
        removed.push_back(pages[size_t(index)]);
        pages.erase(pages.begin() + index);
    }
    bool openFile(const char* name) override {
        auto found = files.find(name);
        open_ = found == files.end() ? nullptr : &found->second;
        position_ = 0;
        return open_ != nullptr;
    }
    int32_t read(void* buffer, int32_t bytes) override {
        const int32_t count = int32_t(std::min<int64_t>(bytes, bytesLeft()));
        if (count > 0) std::memcpy(buffer, open_->data() + position_, size_t(count));
        position_ += size_t(std::max(count, 0));
        return count;
    }
    void closeFile() override { open_ = nullptr; }
    int64_t bytesLeft() const override {
        return open_ ? int64_t(open_->size() - position_) : 0;
    }

    bool fileOpen() const { return open_ != nullptr; }
    const std::vector<DrawnGlyph>& drawn() const { return drawn_; }

    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> pages;
    std::vector<std::string> removed;

private:
    std::vector<uint8_t>* open_ = nullptr;
    size_t position_ = 0;
    std::vector<DrawnGlyph> drawn_;
};

// A small font of line height 20 on three pages 256 wide, the last 64 high. Style "main": a, b
// (lead 1, body 8, tail 1), i (body 5), m (body 10), the space (tail 5), A (body 10, tail 2,
// kerned before V to an advance of -1 after its body), V, W (on the last page), Ж and ё. Style
// "nospace": a and b without a space.
inline Formats::AfnFileDesc testFontFile() {
    Formats::AfnFileDesc font;
    font.styles = {"main", "nospace"};
    font.lineHeight = 20;
    font.pageCount = 3;
    font.pageWidth = 256;
    font.pageHeight = 256;
    font.lastPageHeight = 64;
    font.kerning = {{int16_t(u'V'), -1.0f}};
    auto glyph = [](char16_t code, uint16_t style, float lead, float body, float tail,
                    float ascent, int32_t page, float u, float v) {
        AfnGlyph g;
        g.code = int16_t(code);
        g.style = style;
        g.lead = lead;
        g.body = body;
        g.tail = tail;
        g.ascent = ascent;
        g.page = page;
        g.uMin = u;
        g.vMin = v;
        g.uMax = u + body;
        g.vMax = v + 16;
        return g;
    };
    font.glyphs = {
        glyph(u'a', 0, 1, 8, 1, 14, 0, 0, 0),     glyph(u'b', 0, 1, 8, 1, 15, 1, 10, 32),
        glyph(u'i', 0, 0, 5, 0, 15, 0, 20, 0),    glyph(u'm', 0, 0, 10, 0, 15, 0, 100, 0),
        glyph(u' ', 0, 0, 0, 5, 0, 0, 0, 0),      glyph(u'A', 0, 0, 10, 2, 15, 0, 30, 0),
        glyph(u'V', 0, 0, 10, 0, 15, 0, 50, 0),   glyph(u'W', 0, 0, 12, 0, 15, 2, 40, 24),
        glyph(u'Ж', 0, 1, 12, 1, 15, 1, 60, 0),   glyph(u'ё', 0, 1, 8, 1, 15, 1, 80, 0),
        glyph(u'a', 1, 1, 8, 1, 14, 0, 0, 0),     glyph(u'b', 1, 1, 8, 1, 15, 1, 10, 32),
    };
    font.glyphs[5].kerningCount = 1;
    font.glyphs[4].uMax = font.glyphs[4].vMax = 0;
    return font;
}

// One run of the style "main", left aligned.
inline TextRun textRun(std::u16string text, float size = 20, int32_t align = 0) {
    TextRun run;
    run.text = std::move(text);
    run.style = "main";
    run.size = size;
    run.align = align;
    return run;
}

// The box from (0, 0) to (width, height), z 0.
inline std::array<float, 12> textBox(float width, float height = 100) {
    return {0, 0, 0, width, 0, 0, width, height, 0, 0, height, 0};
}

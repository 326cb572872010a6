// Building text runs into words of glyphs, and words into lines.
#include "render/NuboFontImpl.h"

#include <boost/tokenizer.hpp>

#include <algorithm>

namespace {

// Needs a word with at least one glyph, which buildWord ensures by adding one per character. The
// first glyph is enough, since a space is a word of its own.
bool isSpace(const TextWord& word) {
    return word.glyphs.front().code == u' ';
}

}  // namespace

// Cuts the caller's runs into pieces at line breaks, then removes characters the font has no glyph
// for. runs_ and runSources_ stay parallel, the latter giving the caller's run of each piece,
// while callerSpacings_ has one entry per caller's run.
void NuboFontImpl::splitRuns(const TextRun* runs, int32_t count, int32_t stride) {
    runs_.clear();
    runSources_.clear();
    callerSpacings_.clear();
    const auto* first = reinterpret_cast<const char*>(runs);
    for (int32_t index = 0; index < count; ++index) {
        // The stride is in bytes, so the runs may be embedded in larger records.
        const TextRun& run = *reinterpret_cast<const TextRun*>(first + ptrdiff_t(index) * stride);
        callerSpacings_.push_back(run.spacing * run.size);
        // Each piece ends with the line break that ends it.
        for (size_t start = 0;;) {
            const size_t end = run.text.find(u'\n', start);
            const bool last = end == std::u16string::npos;
            TextRun& piece = runs_.emplace_back(run);
            // "ab\ncd" gives the pieces "ab\n" and "cd"; a run that ends with a break also gives
            // an empty last piece.
            piece.text = run.text.substr(start, last ? end : end + 1 - start);
            runSources_.push_back(index);
            if (last) break;
            start = end + 1;
        }
    }
    // Closes the text with a break. The empty line it opens in layout is erased there.
    if (!runs_.empty()) runs_.back().text += u'\n';

    // The kept text is built aside so that the index given to findGlyph still fits the unfiltered
    // piece. The kerning found here is discarded; buildWord asks again with the filtered text.
    for (TextRun& piece : runs_) {
        std::u16string kept;
        float kerning = 0;
        for (size_t index = 0; index < piece.text.size(); ++index)
            if (piece.text[index] == u'\n' || findGlyph(piece, index, kerning))
                kept += piece.text[index];
        piece.text = std::move(kept);
    }
}

// Fills words_, which layout reads, so it must run first. Tokenizing the joined text lets one word
// span several runs, each character keeping its own run's size and spacing.
void NuboFontImpl::buildText(const TextRun* runs, int32_t count, int32_t stride) {
    splitRuns(runs, count, stride);
    // The pieces' texts joined, and where each character of it lies: piece and position.
    std::u16string joined;
    std::vector<std::pair<size_t, size_t>> origins;
    for (size_t piece = 0; piece < runs_.size(); ++piece) {
        joined += runs_[piece].text;
        for (size_t index = 0; index < runs_[piece].text.size(); ++index)
            origins.emplace_back(piece, index);
    }
    // Spaces and line breaks are words of their own; nothing is dropped, so the tokens cover the
    // joined text in order.
    using Tokenizer = boost::tokenizer<boost::char_separator<char16_t>,
                                       std::u16string::const_iterator, std::u16string>;
    // The second argument lists the separators kept as tokens: "ab cd\n" becomes "ab", " ", "cd"
    // and "\n".
    const boost::char_separator<char16_t> separator(u"", u" \n");
    words_.clear();
    size_t next = 0;
    for (const std::u16string& token : Tokenizer(joined, separator)) {
        // Token lengths alone locate a word's characters in origins, which works only while the
        // tokens cover the joined text without gaps.
        words_.push_back(buildWord(std::span(origins).subspan(next, token.size())));
        next += token.size();
    }
}

// Scales a copy of each glyph and sums the advances. The first glyph's lead is kept apart in
// word.lead, because a line leaves it out for its first word. The span must not be empty.
TextWord NuboFontImpl::buildWord(std::span<const std::pair<size_t, size_t>> characters) const {
    TextWord word;
    for (size_t k = 0; k < characters.size(); ++k) {
        const auto [pieceIndex, index] = characters[k];
        const TextRun& piece = runs_[pieceIndex];
        TextGlyph& placed = word.glyphs.emplace_back();
        placed.code = int16_t(piece.text[index]);
        placed.runIndex = runSources_[pieceIndex];
        float kerning = 0;
        const AfnGlyph* found = piece.text[index] == u'\n' ? nullptr
                                                           : findGlyph(piece, index, kerning);
        // A line break stays in the word as a glyph with its code and run but no metrics.
        if (!found) continue;
        // Font metrics are relative to the font's line height: size 16 with a line height of 32
        // halves them.
        const float scale = piece.size / header_.lineHeight;
        AfnGlyph& g = placed.glyph = *found;
        g.lead *= scale;
        g.body *= scale;
        g.tail *= scale;
        g.ascent *= scale;
        placed.kerning = kerning * scale;
        placed.scale = scale;
        const float spacing = piece.spacing * piece.size;
        if (k == 0)
            word.lead = g.lead;
        else
            word.width += g.lead;
        if (!g.zeroWidth) word.width += spacing + placed.kerning + g.tail + g.body;
        // The space after the last body, which does not count at a line's end. Two glyphs of lead
        // 1, body 10 and tail 2, without spacing or kerning, give lead 1, width 25 and trailing 2.
        if (k + 1 == characters.size()) word.trailing = spacing + placed.kerning + g.tail;
    }
    word.align = runs_[characters.back().first].align;
    return word;
}

// Fills lines greedily from words_, then measures each with finishLine. It can be repeated with
// another box without building the text again.
int32_t NuboFontImpl::layout(const float box[12], float* outHeight) {
    std::copy(box, box + 12, box_.begin());
    const float boxWidth = TextBox(box_).width;
    lines_.assign(1, TextLine{});
    float x = 0;
    for (const TextWord& word : words_) {
        // The break itself is not stored. The new line is not marked as wrapped, so spaces at its
        // start are kept, unlike those after a wrap.
        if (word.glyphs.front().code == u'\n') {
            lines_.emplace_back();
            x = 0;
            continue;
        }
        // With a box of 100, x = 90, lead 1, width 12 and trailing 2 reach 101 and wrap. A word
        // wider than the box is still placed whole on the new line.
        if (x + word.lead + word.width - word.trailing > boxWidth) {
            std::vector<TextWord>& ending = lines_.back().words;
            while (!ending.empty() && isSpace(ending.back())) ending.pop_back();
            lines_.emplace_back().startsAfterWrap = true;
            x = 0;
        }
        TextLine& line = lines_.back();
        const bool firstWord = line.words.empty();
        if (firstWord && line.startsAfterWrap && isSpace(word)) continue;
        x += word.width + (firstWord ? 0 : word.lead);
        // The last word placed decides the alignment of the line.
        line.align = word.align;
        line.words.push_back(word);
    }
    // finishLine takes the first and last word of a line, so empty lines must go first.
    // Consecutive breaks therefore add no height.
    std::erase_if(lines_, [](const TextLine& line) { return line.words.empty(); });

    float height = 0;
    for (TextLine& line : lines_) {
        finishLine(line, boxWidth);
        height += line.height;
    }
    if (outHeight) *outHeight = height;
    return 0;
}

void NuboFontImpl::finishLine(TextLine& line, float boxWidth) const {
    line.width = 0;
    for (size_t k = 0; k < line.words.size(); ++k)
        line.width += line.words[k].width + (k == 0 ? 0 : line.words[k].lead);
    // Without the trailing space the line aligns by its last glyph's body.
    line.width -= line.words.back().trailing;
    line.spaceCount = int32_t(std::count_if(line.words.begin(), line.words.end(), isSpace));
    line.xOffset = line.align == 1 ? (boxWidth - line.width) * 0.5f
                   : line.align == 2 ? boxWidth - line.width
                                     : 0;
    // The first glyph gives the starting values; the largest scale then sets the height and the
    // largest ascent, already scaled by buildWord, the baseline.
    const TextGlyph& first = line.words.front().glyphs.front();
    line.height = header_.lineHeight * first.scale;
    line.baseline = first.glyph.ascent;
    for (const TextWord& word : line.words) {
        for (const TextGlyph& glyph : word.glyphs) {
            line.height = std::max(line.height, header_.lineHeight * glyph.scale);
            line.baseline = std::max(line.baseline, glyph.glyph.ascent);
        }
    }
}

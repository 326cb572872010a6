/*
 * Loads a bitmap font, looks up its glyphs and draws laid-out lines as textured quads. create
 * reads the sections in file order, checks the records and only then adds the texture pages, so
 * that later code can index kerning pairs and pages without testing them again. draw moves a pen
 * in box units through lines, words and glyphs; drawQuad turns each position into fractions of the
 * box, clips it, maps it onto the four corners and passes the quad to the service.
 */
#include "render/NuboFontImpl.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Vector3.h"
#include "render/NuboFontService.h"

#include <cmath>
#include <algorithm>
#include <cstring>

// The 16-bit reader copies file bytes unchanged into an integer, so host and file must share a
// byte order: bytes 41 00 have to read as 0x0041.
static_assert(std::endian::native == std::endian::little);

namespace {

int16_t readInt16(aistream& in) {
    int16_t value = 0;
    readBytes(in, &value, 2, "a 16-bit field");
    return value;
}

AfnHeader readHeader(aistream& in) {
    AfnHeader header;
    header.styleCount = readInt32(in);
    header.stringBytes = readInt32(in);
    header.kernCount = readInt32(in);
    header.glyphCount = readInt32(in);
    header.lineHeight = readFloat(in);
    header.pageCount = readInt32(in);
    header.pageWidth = readInt32(in);
    header.pageHeight = readInt32(in);
    header.lastPageHeight = readInt32(in);
    return header;
}

// Fields are read one by one, in file order, so padding inside the struct does not matter; the
// order of the reads must stay as it is.
AfnKerning readKerning(aistream& in) {
    AfnKerning kerning;
    kerning.next = readInt16(in);
    kerning.adjustment = readFloat(in);
    return kerning;
}

AfnGlyph readGlyph(aistream& in) {
    AfnGlyph glyph;
    glyph.code = readInt16(in);
    // Taken as unsigned, so 0xFFFF becomes 65535 rather than -1 and one upper-bound test in
    // checkRecords is enough.
    glyph.style = uint16_t(readInt16(in));
    glyph.lead = readFloat(in);
    glyph.body = readFloat(in);
    glyph.tail = readFloat(in);
    glyph.ascent = readFloat(in);
    glyph.zeroWidth = readByte(in);
    glyph.firstKerning = readInt16(in);
    glyph.kerningCount = readInt16(in);
    glyph.page = readInt32(in);
    glyph.uMin = readFloat(in);
    glyph.vMin = readFloat(in);
    glyph.uMax = readFloat(in);
    glyph.vMax = readFloat(in);
    return glyph;
}

// Closes the service's file however the reading ends.
struct OpenFontFile {
    NuboFontService& service;
    ~OpenFontFile() { service.closeFile(); }
};

}  // namespace

std::unique_ptr<NuboFontImpl> NuboFontImpl::create(const std::string& name,
                                                   NuboFontService& service) {
    const std::string fileName = name + ".afn";
    if (!service.openFile(fileName.c_str()))
        throw Base::Errors::Simple("The font \"" + name + "\" cannot be opened (\"" + fileName +
                                   "\")");
    // Built before anything is read: if a later step throws, the destructor removes just the pages
    // added so far, which is none while the file is being read.
    std::unique_ptr<NuboFontImpl> font(new NuboFontImpl(service));
    {
        // The block ends before the first page is added, so the font file is closed by then.
        OpenFontFile open{service};
        try {
            font->readFile();
            font->checkRecords();
        } catch (const Base::Errors::Unknown& error) {
            throw Base::Errors::Simple("The font \"" + name + "\" is corrupt: " + error.what());
        }
    }
    // Pages are named by number: font "menu" with two pages asks for "menu0" and "menu1".
    for (int32_t page = 0; page < font->header_.pageCount; ++page)
        font->pages_.push_back(service.addPage((name + std::to_string(page)).c_str()));
    return font;
}

// From the last page to the first, so that no removal moves a page still to be removed.
NuboFontImpl::~NuboFontImpl() {
    for (auto page = pages_.rbegin(); page != pages_.rend(); ++page) service_.removePage(*page);
}

void NuboFontImpl::readFile() {
    // Each section is read whole, once its size is known to fit in what the file has left.
    auto readSection = [this](int64_t count, int32_t recordBytes, const char* what) {
        if (count < 0) throw Base::Errors::Simple(Base::formatString("%s count is negative", what));
        // The 64-bit product cannot wrap, so a huge count from a damaged file fails the size test
        // instead of passing as a small one or forcing a large allocation.
        const int64_t bytes = count * recordBytes;
        if (bytes > service_.bytesLeft())
            throw Base::Errors::Simple(Base::formatString(
                "%lld %s bytes do not fit in the %lld bytes left", static_cast<long long>(bytes),
                what, static_cast<long long>(service_.bytesLeft())));
        std::vector<uint8_t> section(static_cast<size_t>(bytes));
        if (service_.read(section.data(), int32_t(bytes)) != int32_t(bytes))
            throw Base::Errors::Simple(Base::formatString("the file ends inside the %s", what));
        return section;
    };

    std::vector<uint8_t> bytes = readSection(1, Afn::headerBytes, "header");
    aimstream header(bytes.data(), int32_t(bytes.size()));
    header_ = readHeader(header);

    bytes = readSection(header_.styleCount, Afn::styleOffsetBytes, "style offset");
    // The offsets are collected first because the string block they point into comes after them in
    // the file.
    std::vector<uint32_t> styleOffsets;
    aimstream offsets(bytes.data(), int32_t(bytes.size()));
    for (int32_t style = 0; style < header_.styleCount; ++style)
        styleOffsets.push_back(readUInt32(offsets));

    const std::vector<uint8_t> strings = readSection(header_.stringBytes, 1, "string block");
    for (uint32_t offset : styleOffsets) {
        // A name must have its closing zero inside the block, because the string built below reads
        // up to it. In the 7 bytes of "a", 0, "bold", 0, offset 2 gives "bold" and offset 7 is
        // refused; testing the offset first also keeps the subtraction from wrapping.
        const void* end = offset < strings.size()
                              ? std::memchr(strings.data() + offset, 0, strings.size() - offset)
                              : nullptr;
        if (!end)
            throw Base::Errors::Simple(Base::formatString(
                "a style name at %u does not end inside the %d string bytes", offset,
                header_.stringBytes));
        styles_.emplace_back(reinterpret_cast<const char*>(strings.data() + offset));
    }

    bytes = readSection(header_.kernCount, Afn::kerningBytes, "kerning");
    aimstream kerning(bytes.data(), int32_t(bytes.size()));
    for (int32_t pair = 0; pair < header_.kernCount; ++pair)
        kerning_.push_back(readKerning(kerning));

    bytes = readSection(header_.glyphCount, Afn::glyphBytes, "glyph");
    aimstream glyphs(bytes.data(), int32_t(bytes.size()));
    for (int32_t glyph = 0; glyph < header_.glyphCount; ++glyph)
        glyphs_.push_back(readGlyph(glyphs));
}

void NuboFontImpl::checkRecords() const {
    using Base::formatString;
    const AfnHeader& h = header_;
    // Text sizes are divided by the line height, and texels by the page sizes.
    if (!(h.lineHeight > 0) || !std::isfinite(h.lineHeight))
        throw Base::Errors::Simple(formatString("the line height %g is not above 0", h.lineHeight));
    // A page holds at least one glyph: a page count cannot run the loading on and on.
    if (h.pageCount < 0 || h.pageCount > h.glyphCount)
        throw Base::Errors::Simple(
            formatString("%d pages for %d glyphs", h.pageCount, h.glyphCount));
    // A single page is also the last one and uses lastPageHeight, so pageHeight counts only from
    // two pages on.
    if (h.pageCount > 0 && (h.pageWidth <= 0 || h.lastPageHeight <= 0 ||
                            (h.pageCount > 1 && h.pageHeight <= 0)))
        throw Base::Errors::Simple(formatString("the page size %d x %d (last %d) is empty",
                                                h.pageWidth, h.pageHeight, h.lastPageHeight));
    for (size_t index = 0; index < glyphs_.size(); ++index) {
        const AfnGlyph& glyph = glyphs_[index];
        const char* fault = nullptr;
        // These bounds are what findGlyph and drawQuad rely on when they index kerning_ and
        // pages_. The kerning sum cannot overflow, since both parts come from 16-bit fields.
        if (glyph.style >= h.styleCount)
            fault = "its style";
        else if (glyph.page < 0 || glyph.page >= h.pageCount)
            fault = "its page";
        else if (glyph.firstKerning < 0 || glyph.kerningCount < 0 ||
                 glyph.firstKerning + glyph.kerningCount > h.kernCount)
            fault = "its kerning range";
        if (fault)
            throw Base::Errors::Simple(formatString("glyph %zu (code %d) has %s out of bounds",
                                                    index, int(uint16_t(glyph.code)), fault));
    }
}

int32_t NuboFontImpl::findStyle(const std::string& name) const {
    for (size_t style = 0; style < styles_.size(); ++style)
        if (styles_[style] == name) return int32_t(style);
    // An unknown name gives an index one past the last style. checkRecords lets no glyph carry it,
    // so findGlyph then finds nothing.
    return header_.styleCount;
}

// Searches the glyphs in file order for the first with the character's code and the run's style.
// The result is null past the end of the text or when the font lacks the glyph, and kerning is 0
// unless a pair matches.
const AfnGlyph* NuboFontImpl::findGlyph(const TextRun& run, size_t index, float& kerning) const {
    kerning = 0;
    if (index >= run.text.size()) return nullptr;
    const int32_t style = findStyle(run.style);
    const char16_t character = run.text[index];
    for (const AfnGlyph& glyph : glyphs_) {
        // Codes are stored signed, so those from 0x8000 up are negative; both sides are compared
        // as char16_t.
        if (char16_t(glyph.code) != character || glyph.style != style) continue;
        // The last character of a run has no successor here, so no kerning reaches across runs.
        if (index + 1 < run.text.size()) {
            const char16_t next = run.text[index + 1];
            const int32_t end = glyph.firstKerning + glyph.kerningCount;
            for (int32_t pair = glyph.firstKerning; pair < end; ++pair) {
                // The pair's adjustment takes the place of the tail. Spacing is added once, by
                // the advance, for kerned and plain pairs alike.
                if (char16_t(kerning_[size_t(pair)].next) == next) {
                    // With a tail of 3 and an adjustment of 1 this gives -2; the advance adds tail
                    // and kerning and so ends up with 1.
                    kerning = kerning_[size_t(pair)].adjustment - glyph.tail;
                    break;
                }
            }
        }
        return &glyph;
    }
    return nullptr;
}

void NuboFontImpl::draw(float top, int32_t clipFlags) {
    const TextBox box(box_);
    // Positions are fractions of the edges: a box without width or height shows nothing.
    if (!(box.width > 0) || !(box.height > 0)) return;
    float lineTop = top;
    for (const TextLine& line : lines_) {
        float x = line.xOffset, y = lineTop, base = line.baseline;
        bool firstGlyph = true;
        for (const TextWord& word : line.words) {
            for (const TextGlyph& placed : word.glyphs) {
                const AfnGlyph& g = placed.glyph;
                // The line's first glyph skips its lead, so the line starts exactly at xOffset;
                // the first glyphs of later words keep theirs.
                if (!firstGlyph) x += g.lead;
                firstGlyph = false;
                // Moves from the previous glyph's top to this one's, so y is always the line's top
                // plus baseline minus ascent. With a baseline of 10 and ascents of 8 and 10, y
                // goes to 2 and then back to 0.
                y += base - g.ascent;
                base = g.ascent;
                const float advance =
                    callerSpacings_[size_t(placed.runIndex)] + placed.kerning + g.tail + g.body;
                if (placed.code == u' ') {
                    x += advance;
                    // Justified lines share the free width among their spaces: a box of 100, a
                    // line of 80 and 4 spaces add 5 to each.
                    if (line.align == 3) x += (box.width - line.width) / float(line.spaceCount);
                    continue;
                }
                drawQuad(box, placed, x, y, clipFlags);
                // A zero-width glyph is drawn but adds no advance, so the next glyph lands over
                // it.
                if (!g.zeroWidth) x += advance;
            }
        }
        lineTop += line.height;
    }
}

void NuboFontImpl::drawQuad(const TextBox& box, const TextGlyph& placed, float x, float y,
                            int32_t clipFlags) {
    const AfnGlyph& g = placed.glyph;
    // The texture rectangle is in texels, and the scale brings it to box units. At x 10, 16 texels
    // wide, scale 0.5 and box width 100, left is 0.1 and right 0.18.
    float left = x / box.width, right = (x + (g.uMax - g.uMin) * placed.scale) / box.width;
    float upper = y / box.height, lower = (y + (g.vMax - g.vMin) * placed.scale) / box.height;
    using namespace TextClip;
    // The cut flags drop a glyph only when it lies wholly outside; the skip flags drop it as soon
    // as one edge passes the box, with a small tolerance so that rounding does not lose a glyph
    // that ends right at the edge.
    if (((clipFlags & cutHorizontally) && (left > 1 || right < 0)) ||
        ((clipFlags & skipHorizontally) && (right > 1.0001f || left < -0.0001f)) ||
        ((clipFlags & cutVertically) && (upper > 1 || lower < 0)) ||
        ((clipFlags & skipVertically) && (lower > 1.0001f || upper < -0.0001f)))
        return;
    // Both fractions come from the uncut edges, so that a glyph cut on both sides keeps the
    // matching part of its texture.
    float a0 = 0, a1 = 1, b0 = 0, b1 = 1;
    if (clipFlags & cutHorizontally) {
        const float span = right - left;
        // For left -0.25 and right 0.75 the span is 1 and a0 is 0.25, so the first quarter of the
        // texture goes. A span of zero never reaches a division, because such a glyph outside the
        // box has already been dropped.
        if (left < 0) a0 = -left / span;
        if (right > 1) a1 = (1 - left) / span;
        left = std::max(left, 0.0f);
        right = std::min(right, 1.0f);
    }
    if (clipFlags & cutVertically) {
        const float span = lower - upper;
        if (upper < 0) b0 = -upper / span;
        if (lower > 1) b1 = (1 - upper) / span;
        upper = std::max(upper, 0.0f);
        lower = std::min(lower, 1.0f);
    }
    const float su = 1.0f / float(header_.pageWidth);
    // The last page may differ in height, so v is divided by its own: texel row 64 is 0.5 on a
    // last page of 128 but 0.25 on a page of 256.
    const bool lastPage = g.page == header_.pageCount - 1;
    const float sv = 1.0f / float(lastPage ? header_.lastPageHeight : header_.pageHeight);
    // Four corners of x, y, z, u, v, in the same order as the corners of the box: top left, top
    // right, bottom right, bottom left.
    float vertices[4][5];
    auto vertex = [&](float* out, float s, float t, float a, float b) {
        const Vector3 position = box.point(s, t);
        out[0] = position.x;
        out[1] = position.y;
        out[2] = position.z;
        out[3] = (g.uMin + (g.uMax - g.uMin) * a) * su;
        out[4] = (g.vMin + (g.vMax - g.vMin) * b) * sv;
    };
    vertex(vertices[0], left, upper, a0, b0);
    vertex(vertices[1], right, upper, a1, b0);
    vertex(vertices[2], right, lower, a1, b1);
    vertex(vertices[3], left, lower, a0, b1);
    service_.drawGlyph(placed.runIndex, placed.code, pages_[size_t(g.page)], &vertices[0][0]);
}

// Width is the length of the top edge and height that of the left edge. Members are initialised in
// declaration order, so the corners must stay declared ahead of the two lengths.
TextBox::TextBox(const std::array<float, 12>& c)
    : p0{c[0], c[1], c[2]},
      p1{c[3], c[4], c[5]},
      p2{c[6], c[7], c[8]},
      p3{c[9], c[10], c[11]},
      width((p1 - p0).length()),
      height((p3 - p0).length()) {}

Vector3 TextBox::point(float s, float t) const {
    // Goes down the left and right edges by t, then across between those points by s. (0, 0) gives
    // p0 and (1, 1) gives p2; in an upright 200 x 100 box, (0.25, 0.5) lies 50 along and 50 down.
    const Vector3 a = p0 + (p3 - p0) * t, b = p1 + (p2 - p1) * t;
    return a + (b - a) * s;
}

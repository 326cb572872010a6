/*
 * Serialises a font description into memory. The style names are first joined into one string
 * block, because the header states that block's size and stands before it. Counts, offsets, names,
 * kerning and glyphs then go out in turn, each field by itself, so struct padding never reaches
 * the file.
 */
#include "formats/AfnWriter.h"

#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"

namespace Formats {

namespace {

// Shifts the value out low byte first whatever the host's order: 0x0102 becomes 02 01.
void writeInt16(aostream& out, int16_t value) {
    const uint8_t bytes[2] = {uint8_t(uint16_t(value)), uint8_t(uint16_t(value) >> 8)};
    writeBytes(out, bytes, 2, "a 16-bit field");
}

void writeGlyph(aostream& out, const AfnGlyph& glyph) {
    writeInt16(out, glyph.code);
    writeInt16(out, int16_t(glyph.style));
    for (float length : {glyph.lead, glyph.body, glyph.tail, glyph.ascent}) writeFloat(out, length);
    writeByte(out, glyph.zeroWidth);
    writeInt16(out, glyph.firstKerning);
    writeInt16(out, glyph.kerningCount);
    writeInt32(out, glyph.page);
    for (float edge : {glyph.uMin, glyph.vMin, glyph.uMax, glyph.vMax}) writeFloat(out, edge);
}

}  // namespace

Bytes afnBytes(const AfnFileDesc& font) {
    std::string strings;
    std::vector<uint32_t> offsets;
    // Each offset is the block's length before its name goes in, terminators included: "Bold" and
    // "Thin" give offsets 0 and 5 and a block of 10 bytes.
    for (const std::string& style : font.styles) {
        offsets.push_back(uint32_t(strings.size()));
        strings += style;
        strings += '\0';
    }
    Bytes bytes;
    BytesOut out(bytes);
    for (size_t count :
         {font.styles.size(), strings.size(), font.kerning.size(), font.glyphs.size()})
        writeInt32(out, int32_t(count));
    writeFloat(out, font.lineHeight);
    for (int32_t value : {font.pageCount, font.pageWidth, font.pageHeight, font.lastPageHeight})
        writeInt32(out, value);
    for (uint32_t offset : offsets) writeUInt32(out, offset);
    writeBytes(out, strings.data(), int32_t(strings.size()), "the style names");
    for (const AfnKerning& pair : font.kerning) {
        writeInt16(out, pair.next);
        writeFloat(out, pair.adjustment);
    }
    for (const AfnGlyph& glyph : font.glyphs) writeGlyph(out, glyph);
    return bytes;
}

}  // namespace Formats

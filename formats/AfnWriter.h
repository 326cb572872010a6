#pragma once

#include "formats/PackWriter.h"
#include "render/AfnRecords.h"

#include <string>
#include <vector>

namespace Formats {

// A font file's contents; the header's counts come from the vectors.
struct AfnFileDesc {
    std::vector<std::string> styles;
    float lineHeight = 0;
    int32_t pageCount = 0;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    int32_t lastPageHeight = 0;
    std::vector<AfnKerning> kerning;
    std::vector<AfnGlyph> glyphs;
};

// An ".afn" file: the 36-byte header, the style offsets, the NUL-terminated style names, the
// 6-byte kerning records and the 45-byte glyph records, field by field.
Bytes afnBytes(const AfnFileDesc& font);

}  // namespace Formats

#pragma once

#include <cstdint>

// Everything the font library needs from outside: its .afn file, its texture pages and the
// drawing of each glyph quad. One service per font.
class NuboFontService {
public:
    virtual ~NuboFontService() = default;

    // One glyph quad: four vertices of five floats {x, y, z, u, v} in fan order (top left, top
    // right, bottom right, bottom left); page is the service's index from addPage.
    virtual void drawGlyph(int32_t runIndex, int32_t glyphCode, int32_t page,
                           const float* vertices) = 0;
    // Loads the texture page of that name and returns its index (the page count minus one).
    virtual int32_t addPage(const char* name) = 0;
    // The pages after it move down by one.
    virtual void removePage(int32_t index) = 0;
    // False when the file cannot be opened.
    virtual bool openFile(const char* name) = 0;
    // Returns the bytes delivered: fewer at the end of the file.
    virtual int32_t read(void* buffer, int32_t bytes) = 0;
    virtual void closeFile() = 0;
    // The bytes of the open file not read yet, so that no count can ask for more than the file
    // holds.
    virtual int64_t bytesLeft() const = 0;
};

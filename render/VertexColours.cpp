/*
 * Turns an image into a table with one colour per vertex, as floats or as packed words. A wrong
 * pixel count or a non-finite channel throws, so a caller never gets a partial table.
 */
#include "render/VertexColours.h"

#include "core/base/Errors.h"
#include "render/IMAGE.h"

#include <cmath>

VertexColourTable vertexColoursOf(IMAGE& image, const std::string& name, int32_t vertexCount,
                                  bool floats) {
    // Multiplied in 64 bits so that a large image cannot overflow into a matching count.
    const int64_t pixels = int64_t(image.getWidth()) * image.getHeight();
    if (pixels != vertexCount)
        throw Base::Errors::Simple(Base::formatString(
            "The vertex colours \"%s\" hold %lld colours for %d vertices", name.c_str(),
            static_cast<long long>(pixels), vertexCount));
    VertexColourTable table;
    if (floats)
        table.floats.reserve(size_t(vertexCount) * 4);
    else
        table.packed.reserve(size_t(vertexCount));
    const int32_t width = image.getWidth();
    for (int32_t v = 0; v < vertexCount; ++v) {
        // Vertices follow the rows: at width 4, vertex 6 reads x = 2, y = 1.
        const Color colour = image.getPixel(v % width, v / width);
        // Infinities are refused as well, in both forms.
        if (!std::isfinite(colour.r) || !std::isfinite(colour.g) || !std::isfinite(colour.b) ||
            !std::isfinite(colour.a))
            throw Base::Errors::Simple(Base::formatString(
                "The vertex colours \"%s\" hold a value that is not a number at vertex %d",
                name.c_str(), v));
        // Floats keep values outside 0 to 1, four per vertex from index 4 * v; packed colours are
        // saturated first.
        if (floats)
            table.floats.insert(table.floats.end(), {colour.r, colour.g, colour.b, colour.a});
        else
            table.packed.push_back(colour.saturate().toUInt32());
    }
    return table;
}

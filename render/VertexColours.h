#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IMAGE;

// An instance's baked vertex colours as its "_vrtdiff" image holds them: one pixel per vertex,
// stream after stream in vertex order. Shader model 2 reads them as four floats of light, the
// levels below as packed colour words.
struct VertexColourTable {
    std::vector<float> floats;     // r, g, b, a per vertex
    std::vector<uint32_t> packed;  // a colour word per vertex

    bool empty() const { return floats.empty() && packed.empty(); }
};

// The colours of the image named name (for messages) for vertexCount vertices. Throws
// Base::Errors::Simple when the image does not hold exactly one pixel per vertex or holds a
// value that is not a number.
VertexColourTable vertexColoursOf(IMAGE& image, const std::string& name, int32_t vertexCount,
                                  bool floats);

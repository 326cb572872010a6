#pragma once

#include "formats/PackWriter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Builder {

// Adds the image entry (3, name, flags) with its .atx file: flags 1 reads it into a texture, 0
// keeps its texels.
void addImageEntry(Formats::PackWriter& pack, const std::string& name, const Formats::Bytes& atx,
                   int32_t flags = 1);

// Adds one of the sample's images: the .atx file that encode makes the first time the name is
// added, the same bytes every later time. A name is one image in the whole game folder, as it is
// one key of the game's image cache, so every pack that carries it (each hardware level's, each
// district's) shares one drawing and encoding per build.
void addSampleImage(Formats::PackWriter& pack, const std::string& name,
                    const std::function<Formats::Bytes()>& encode, int32_t flags = 1);

// Adds an A8R8G8B8 sample image of one level, each texel's colour (0xRRGGBB, opaque) from its
// place.
void addPlainImage(Formats::PackWriter& pack, const char* name, int32_t size,
                   const std::function<uint32_t(int32_t x, int32_t y)>& colour);

}  // namespace Builder

#pragma once

#include "formats/PackWriter.h"
#include "formats/SkinWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Builder {

// One page of GUI images: A8R8G8B8 texels, row after row.
struct SkinAtlas {
    std::string name;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> texels;
};

// Every element the screens use, each at the size they draw it, packed onto the pages
// "gui\skin0", "gui\skin1", ...: the skin table and its pages.
struct SampleSkin {
    std::vector<Formats::SkinElementDesc> elements;
    std::vector<SkinAtlas> atlases;
};

const SampleSkin& sampleSkin();

// The pages of the sample skin as images (key kind, name, 1): for the global context's packs.
void addSkinImages(Formats::PackWriter& pack);

// The .atx file of an A8R8G8B8 image of one level.
Formats::Bytes argbAtx(const SkinAtlas& atlas);
// An image entry of A8R8G8B8 texels under (kind image, name, 1).
void addArgbImage(Formats::PackWriter& pack, const SkinAtlas& atlas);

}  // namespace Builder

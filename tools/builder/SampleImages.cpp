#include "builder/SampleImages.h"

#include "builder/SampleSkin.h"

#include <vector>

namespace Builder {

void addPlainImage(Formats::PackWriter& pack, const char* name, int32_t size,
                   const std::function<uint32_t(int32_t x, int32_t y)>& colour) {
    SkinAtlas image{name, size, size, std::vector<uint32_t>(size_t(size) * size_t(size))};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            image.texels[size_t(y) * size_t(size) + size_t(x)] = 0xff000000u | colour(x, y);
    addArgbImage(pack, image);
}

}  // namespace Builder

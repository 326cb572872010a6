#include "builder/SampleImages.h"

#include "core/res/Resource.h"
#include "formats/AtxWriter.h"

#include <vector>

namespace Builder {

void addPlainImage(Formats::PackWriter& pack, const char* name, int32_t size,
                   const std::function<uint32_t(int32_t x, int32_t y)>& colour) {
    std::vector<uint8_t> level;
    level.reserve(size_t(size) * size * 4);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const uint32_t c = colour(x, y);
            for (uint32_t shift : {0u, 8u, 16u}) level.push_back(uint8_t(c >> shift));
            level.push_back(255);
        }
    const Formats::AtxHeader header{0, size, size, 3, 1, 1};
    pack.addEntry({Base::intValue(resImage), Base::stringValue(name), Base::intValue(1)},
                  {Formats::encodeAtx(header, {level})});
}

}  // namespace Builder

/*
 * Puts image entries into packs. Drawn images pass through one cache that is keyed by name alone
 * and lives until the program ends, so the first drawing made under a name supplies the bytes for
 * every later pack.
 */
#include "builder/SampleImages.h"

#include "builder/SampleSkin.h"
#include "core/base/Variant.h"
#include "core/res/Resource.h"

#include <map>
#include <vector>

namespace Builder {

void addImageEntry(Formats::PackWriter& pack, const std::string& name, const Formats::Bytes& atx,
                   int32_t flags) {
    pack.addEntry({Base::intValue(resImage), Base::stringValue(name), Base::intValue(flags)},
                  {atx});
}

void addSampleImage(Formats::PackWriter& pack, const std::string& name,
                    const std::function<Formats::Bytes()>& encode, int32_t flags) {
    // The builder makes its packs on one thread.
    static std::map<std::string, Formats::Bytes> encoded;
    auto found = encoded.find(name);
    // encode runs only on a miss: a later call with another encode under the same name still gets
    // the first bytes.
    if (found == encoded.end()) found = encoded.emplace(name, encode()).first;
    addImageEntry(pack, name, found->second, flags);
}

void addPlainImage(Formats::PackWriter& pack, const char* name, int32_t size,
                   const std::function<uint32_t(int32_t x, int32_t y)>& colour) {
    // Capturing by reference holds because addSampleImage calls this before it returns or not at
    // all.
    addSampleImage(pack, name, [&] {
        SkinAtlas image{name, size, size, std::vector<uint32_t>(size_t(size) * size_t(size))};
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                image.texels[size_t(y) * size_t(size) + size_t(x)] = 0xff000000u | colour(x, y);
        return argbAtx(image);
    });
}

}  // namespace Builder

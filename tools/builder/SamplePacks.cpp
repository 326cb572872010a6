/*
 * Builds one start-up pack per hardware level from the technique and font helpers, then a common
 * one to which nothing is added.
 */
#include "builder/SamplePacks.h"

#include "builder/SampleFonts.h"
#include "builder/SampleTechniques.h"
#include "formats/PackWriter.h"

namespace Builder {

void writeSamplePacks(const std::string& folder, bool compressed) {
    // Indexed by caps, so the order must follow the level numbers.
    const char* const levels[] = {"ffp", "sm1", "sm2"};
    for (int32_t caps = 0; caps < 3; ++caps) {
        Formats::PackWriter pack;
        addStartupTechniques(pack, caps);
        addSystemFont(pack, caps);
        pack.write(folder + "/PC/" + levels[caps] + "/startup.pak", compressed);
    }
    Formats::PackWriter common;
    common.write(folder + "/PC/startup.pak", compressed);
}

}  // namespace Builder

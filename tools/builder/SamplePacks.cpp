#include "builder/SamplePacks.h"

#include "formats/PackWriter.h"

namespace Builder {

void writeSamplePacks(const std::string& folder, bool compressed) {
    for (const char* name : {"ffp/startup", "sm2/startup", "startup"}) {
        Formats::PackWriter pack;
        pack.write(folder + "/PC/" + name + ".pak", compressed);
    }
}

}  // namespace Builder

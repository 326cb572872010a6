#include "builder/SamplePacks.h"

#include "builder/SampleFonts.h"
#include "builder/SampleTechniques.h"
#include "formats/PackWriter.h"

#include <string_view>

namespace Builder {

void writeSamplePacks(const std::string& folder, bool compressed) {
    for (const char* name : {"ffp/startup", "sm1/startup", "sm2/startup", "startup"}) {
        Formats::PackWriter pack;
        // The shader-model-1 level runs the shader-model-2 programs.
        if (std::string_view(name) == "sm1/startup" || std::string_view(name) == "sm2/startup")
            addStartupTechniques(pack);
        if (std::string_view(name) != "startup") addSystemFont(pack);
        pack.write(folder + "/PC/" + name + ".pak", compressed);
    }
}

}  // namespace Builder

#include "builder/SampleSettings.h"

#include "builder/SamplePacks.h"

#include "core/res/Settings.h"

namespace Builder {

void writeSampleSettings(const std::string& folder) {
    // The engine's defaults are the sample's values (windowed 1024x768, shader model 2, the
    // bindings), with sound.
    Settings settings = Settings::defaults();
    settings.set("sound", "enabled", {Base::intValue(1)});
    settings.set("system", "compressPack", {Base::intValue(samplePacksCompressed)});
    settings.save(folder + "/settings.bin");
}

}  // namespace Builder

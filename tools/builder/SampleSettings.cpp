#include "builder/SampleSettings.h"

#include "core/res/Settings.h"

namespace Builder {

void writeSampleSettings(const std::string& folder) {
    // The engine's defaults are the sample's values: windowed 1024x768, shader model 2, sound off.
    Settings::defaults().save(folder + "/settings.bin");
}

}  // namespace Builder

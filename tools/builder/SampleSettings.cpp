#include "builder/SampleSettings.h"

#include "builder/SampleBindings.h"

#include "core/res/Settings.h"

namespace Builder {

void writeSampleSettings(const std::string& folder) {
    // The engine's defaults are the sample's values (windowed 1024x768, shader model 2), with sound.
    Settings settings = Settings::defaults();
    Base::VariantList on(1);
    on[0].setInt(1);
    settings.set("sound", "enabled", std::move(on));
    writeSampleBindings(settings);
    settings.save(folder + "/settings.bin");
}

}  // namespace Builder

#pragma once

#include "builder/SamplePacks.h"
#include "core/base/Variant.h"
#include "support/SettingChanges.h"

#include <filesystem>

// The sample game folder as the working directory for one test, its packs read as the builder
// wrote them whatever an earlier test of the process left in the settings; both put back
// afterwards, also when the test ends early.
class SampleGameFolder {
public:
    SampleGameFolder() {
        settings.set("system", "compressPack", Base::boolValue(Builder::samplePacksCompressed));
        std::filesystem::current_path(SAMPLE_GAME_FOLDER);
    }
    SampleGameFolder(const SampleGameFolder&) = delete;
    SampleGameFolder& operator=(const SampleGameFolder&) = delete;
    ~SampleGameFolder() { std::filesystem::current_path(previous); }

private:
    SettingChanges settings;
    const std::filesystem::path previous = std::filesystem::current_path();
};

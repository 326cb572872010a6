#pragma once

#include "core/base/Variant.h"
#include "support/SettingChanges.h"

#include <filesystem>

// The sample game's folder as the working directory and the resource path for one test; both put
// back afterwards.
class SampleGameFolder {
public:
    SampleGameFolder() {
        std::filesystem::current_path(SAMPLE_GAME_FOLDER);
        settings.set("system", "resourcePath", Base::stringValue("."));
    }
    SampleGameFolder(const SampleGameFolder&) = delete;
    SampleGameFolder& operator=(const SampleGameFolder&) = delete;
    ~SampleGameFolder() { std::filesystem::current_path(previous); }

private:
    // Made before the working directory changes, so that the settings the game saves on exit do
    // not land in the sample folder.
    SettingChanges settings;
    const std::filesystem::path previous = std::filesystem::current_path();
};

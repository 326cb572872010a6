#pragma once

#include "core/base/Variant.h"
#include "support/SettingChanges.h"

#include <filesystem>

// A game folder as the working directory and the resource path for one test; both put back
// afterwards.
class GameFolder {
public:
    explicit GameFolder(const std::filesystem::path& folder) {
        std::filesystem::current_path(folder);
        settings.set("system", "resourcePath", Base::stringValue("."));
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    ~GameFolder() { std::filesystem::current_path(previous); }

private:
    // Made before the working directory changes, so that the settings the game saves on exit do
    // not land in the game folder.
    SettingChanges settings;
    const std::filesystem::path previous = std::filesystem::current_path();
};

#pragma once

#include "builder/SamplePacks.h"
#include "core/base/Variant.h"
#include "support/GameFolder.h"
#include "support/SettingChanges.h"

// The sample game folder as the working directory and the resource path for one test, its packs
// read as the builder wrote them whatever an earlier test of the process left in the settings;
// all put back afterwards, also when the test ends early.
class SampleGameFolder {
public:
    // The sample game folder, or one that links to its contents.
    explicit SampleGameFolder(const std::filesystem::path& path = SAMPLE_GAME_FOLDER)
        : folder(path) {
        packs.set("system", "compressPack", Base::boolValue(Builder::samplePacksCompressed));
    }

private:
    // Made before the working directory changes, as GameFolder's own changes are.
    SettingChanges packs;
    GameFolder folder;
};

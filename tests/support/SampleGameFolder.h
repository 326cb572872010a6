#pragma once

#include "builder/SamplePacks.h"
#include "core/base/Variant.h"
#include "support/GameFolder.h"
#include "support/SettingChanges.h"
#include "support/TempFolder.h"
#include "traffic/TrafficSharedState.h"

#include <filesystem>

// The sample game folder as the working directory and the resource path for one test, its packs
// read as the builder wrote them whatever an earlier test of the process left in the settings;
// all put back afterwards, also when the test ends early. The traffic starts afresh, its node
// file in a folder of the test's own, so that no test writes into the shared sample folder.
class SampleGameFolder {
public:
    // The sample game folder, or one that links to its contents.
    explicit SampleGameFolder(const std::filesystem::path& path = SAMPLE_GAME_FOLDER)
        : folder(path) {
        packs.set("system", "compressPack", Base::boolValue(Builder::samplePacksCompressed));
        TrafficSharedState::reset();
        TrafficSharedState::instance().nodeFileName = trafficFolder / "trafficNodes.cfg";
    }
    ~SampleGameFolder() { TrafficSharedState::reset(); }
    SampleGameFolder(const SampleGameFolder&) = delete;
    SampleGameFolder& operator=(const SampleGameFolder&) = delete;

private:
    TempFolder trafficFolder;
    // Made before the working directory changes, as GameFolder's own changes are.
    SettingChanges packs;
    GameFolder folder;
};

// A folder of links to everything of the sample folder but its movies, so that the start-up's
// logo does not cover the first frames: a test's game folder while it lives. What the game writes
// (its settings, its saves) stays in the folder: the settings are copied and the saves left out,
// so that a test neither changes the sample folder nor reads what a game run there left.
class SampleFolderWithoutMovies {
public:
    SampleFolderWithoutMovies() : folder(linksTo(SAMPLE_GAME_FOLDER, links)) {}

private:
    static std::filesystem::path linksTo(const std::filesystem::path& sample,
                                         const TempFolder& into) {
        for (const auto& entry : std::filesystem::directory_iterator(sample)) {
            const std::filesystem::path name = entry.path().filename();
            if (name == "movies" || name == "save") continue;
            if (name == "settings.bin")
                std::filesystem::copy_file(entry.path(), into / name);
            else
                std::filesystem::create_symlink(entry.path(), into / name);
        }
        return into / "";
    }

    TempFolder links;
    SampleGameFolder folder;
};

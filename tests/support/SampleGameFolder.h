#pragma once

#include "builder/SamplePacks.h"
#include "core/base/Variant.h"
#include "support/GameFolder.h"
#include "support/SettingChanges.h"
#include "support/TempFolder.h"
#include "traffic/TrafficSharedState.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

// Fills into with links to everything of the sample folder but the names left out, and a copy
// of its settings: what a game run there writes (its settings, its saves) stays in the folder, so
// that a test neither changes the sample folder nor reads what a game run there left.
inline std::filesystem::path linkedSampleFolder(const TempFolder& into,
                                                std::initializer_list<std::string> leftOut) {
    for (const auto& entry : std::filesystem::directory_iterator(SAMPLE_GAME_FOLDER)) {
        const std::filesystem::path name = entry.path().filename();
        if (name == "save" || std::ranges::find(leftOut, name.string()) != leftOut.end())
            continue;
        if (name == "settings.bin")
            std::filesystem::copy_file(entry.path(), into / name);
        else
            std::filesystem::create_symlink(entry.path(), into / name);
    }
    return into / "";
}

// A game folder as the working directory and the resource path for one test, its packs read as
// the builder wrote them whatever an earlier test of the process left in the settings; all put
// back afterwards, also when the test ends early. Unless a folder is given, it is one of links
// to the sample's data (linkedSampleFolder). The traffic starts afresh, its node file in a folder
// of the test's own, so that no test writes into the shared sample folder.
class SampleGameFolder {
public:
    explicit SampleGameFolder(const std::filesystem::path& path = {},
                              std::initializer_list<std::string> leftOut = {})
        : folder(path.empty() ? linkedSampleFolder(links, leftOut) : path) {
        packs.set("system", "compressPack", Base::boolValue(Builder::samplePacksCompressed));
        TrafficSharedState::reset();
        TrafficSharedState::instance().nodeFileName = trafficFolder / "trafficNodes.cfg";
    }
    ~SampleGameFolder() { TrafficSharedState::reset(); }
    SampleGameFolder(const SampleGameFolder&) = delete;
    SampleGameFolder& operator=(const SampleGameFolder&) = delete;

private:
    TempFolder trafficFolder;
    TempFolder links;
    // Made before the working directory changes, as GameFolder's own changes are.
    SettingChanges packs;
    GameFolder folder;
};

// The sample's data without its movies, so that the start-up's logo does not cover the first
// frames.
class SampleFolderWithoutMovies {
public:
    SampleFolderWithoutMovies() : folder({}, {"movies"}) {}

private:
    SampleGameFolder folder;
};

// Writes the sample game folder: every data file the game reads, made procedurally. "--small"
// writes it on the small city plan instead, for the benchmark that compares the two.
#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "builder/CityRules.h"
#include "builder/SampleCarSounds.h"
#include "builder/SampleContexts.h"
#include "builder/SampleEntityData.h"
#include "builder/SampleMovies.h"
#include "builder/SampleMusic.h"
#include "builder/SamplePedestrians.h"
#include "builder/SamplePacks.h"
#include "builder/SampleSettings.h"
#include "builder/SampleSounds.h"
#include "builder/SampleTechniques.h"
#include "core/base/Errors.h"

#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    const bool small = argc == 3 && std::string_view(argv[1]) == "--small";
    if (argc != 2 + small) {
        std::cerr << "usage: build_game_data [--small] <game folder>\n";
        return 2;
    }
    const std::string folder = argv[argc - 1];
    if (small) Builder::CityPlan::choose(Builder::CityPlan::small());
    try {
        std::filesystem::create_directories(folder);
        // The movies take as long as the rest together and share nothing with it: they are
        // drawn and encoded beside it.
        std::future<void> movies =
            std::async(std::launch::async, [&folder] { Builder::writeSampleMovies(folder); });
        Builder::writeSampleSettings(folder);
        Builder::writeSampleSounds(folder);
        Builder::writeSampleCarSounds(folder);
        Builder::writeSamplePedestrianSounds(folder);
        Builder::writeSampleEntityData(folder);
        Builder::writeSampleMusic(folder);
        Builder::writeTechniqueLibrary(folder);
        Builder::writeSamplePacks(folder, Builder::samplePacksCompressed);
        Builder::writeSampleContexts(folder, Builder::samplePacksCompressed);
        const Builder::CityPlan& plan = Builder::CityPlan::chosen();
        Builder::CityRules(plan, Builder::CityRoads(plan)).write(folder);
        // The game keeps the road network's node positions there; they are stale once the
        // network is built anew.
        std::filesystem::remove(std::filesystem::path(folder) / "trafficNodes.cfg");
        movies.get();
    } catch (const std::exception& error) {
        Base::writeDiagnostic(std::string("build_game_data failed: ") + error.what());
        return 1;
    }
    return 0;
}

// Writes the sample game folder: every data file the game reads, made procedurally.
#include "builder/SampleCarSounds.h"
#include "builder/SampleContexts.h"
#include "builder/SampleEntityData.h"
#include "builder/SampleMovies.h"
#include "builder/SampleMusic.h"
#include "builder/SamplePacks.h"
#include "builder/SampleSettings.h"
#include "builder/SampleSounds.h"
#include "builder/SampleTechniques.h"
#include "core/base/Errors.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: build_game_data <game folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        Builder::writeSampleSettings(folder);
        Builder::writeSampleSounds(folder);
        Builder::writeSampleCarSounds(folder);
        Builder::writeSampleEntityData(folder);
        Builder::writeSampleMusic(folder);
        Builder::writeSampleMovies(folder);
        Builder::writeTechniqueLibrary(folder);
        Builder::writeSamplePacks(folder, Builder::samplePacksCompressed);
        Builder::writeSampleContexts(folder, Builder::samplePacksCompressed);
    } catch (const std::exception& error) {
        Base::writeDiagnostic(std::string("build_game_data failed: ") + error.what());
        return 1;
    }
    return 0;
}

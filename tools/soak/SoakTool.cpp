// The soak run: the real game headless (null graphics device, OpenAL's null output), seeded, at
// 60 frames a simulated second as fast as the machine runs, played by a script in whole cycles
// until the given simulated minutes are up, or for a given number of cycles. Each simulated
// minute it prints a row of what lives (memory, device objects, caches, entities, sound sources,
// open files, the loader queue) with that minute's frame times, and every line the game wrote to
// its error stream; at the end it checks the goals, which its exit status gives: 0 met, 1
// missed, 2 bad arguments.
#include "app/Application.h"
#include "app/GameLoop.h"
#include "app/LiveCounts.h"
#include "core/base/Random.h"
#include "render/RENDER.h"
#include "tools/play/QuietNullGraphics.h"
#include "tools/play/ScriptedPlay.h"
#include "tools/soak/ErrorLines.h"
#include "tools/soak/ScriptedKeys.h"
#include "tools/soak/SoakFolder.h"
#include "tools/soak/SoakPlayer.h"
#include "tools/soak/SoakTable.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Arguments {
    int64_t minutes = 30;
    // When set, the run is that many cycles, whatever the minutes.
    int64_t cycles = 0;
    int64_t seed = 1;
    std::string folder;
};

std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "--minutes" || argument == "--cycles" || argument == "--seed") &&
            i + 1 < argc) {
            const std::optional<int64_t> value = parseFrameCount(argv[++i]);
            const char* what = argument == "--minutes"  ? "number of minutes"
                               : argument == "--cycles" ? "number of cycles"
                                                        : "seed";
            if (!value || (argument != "--seed" && *value == 0)) {
                std::fprintf(stderr, "soak: \"%s\" is no %s\n", argv[i], what);
                return std::nullopt;
            }
            (argument == "--minutes"  ? arguments.minutes
             : argument == "--cycles" ? arguments.cycles
                                      : arguments.seed) = *value;
        } else if (arguments.folder.empty() && !argument.starts_with("--")) {
            arguments.folder = argument;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.folder.empty()) return std::nullopt;
    return arguments;
}

// Plays whole cycles until the given minutes are up; answers the number of error lines.
int64_t play(const Arguments& arguments, ErrorLines& errors, SoakTable& table) {
    ScriptedKeys keys;
    Application application(nullptr, &keys);
    ScriptedPlay play(application, keys.keysDown);
    SoakPlayer player(play);
    int64_t errorLines = 0;
    const int64_t framesPerMinute = 60 * 60;
    play.afterFrame = [&](double milliseconds) {
        table.addFrameTime(milliseconds);
        if (play.frameCount % framesPerMinute != 0) return;
        table.printRow(int32_t(play.frameCount / framesPerMinute), readLiveCounts());
        errorLines += table.printErrorStream(errors.take());
    };
    try {
        PlayResult result = player.begin();
        const auto goesOn = [&](int64_t cycle) {
            return arguments.cycles > 0 ? cycle < arguments.cycles
                                        : play.frameCount < arguments.minutes * framesPerMinute;
        };
        for (int64_t cycle = 0; result && goesOn(cycle); ++cycle) {
            result = player.cycle(cycle);
            if (result) table.addCycleEnd(readLiveCounts());
        }
        if (!result) {
            std::fprintf(stdout, "the scripted player stopped: %s\n", result.why().c_str());
            ++errorLines;
        }
    } catch (const std::exception& error) {
        std::fprintf(stdout, "frame failed: %s\n", error.what());
        ++errorLines;
    }
    play.afterFrame = nullptr;
    application.terminate();
    return errorLines + table.printErrorStream(errors.take());
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: soak [--minutes N | --cycles N] [--seed N] GAME_FOLDER\n");
        return 2;
    }
    setenv("ALSOFT_DRIVERS", "null", 1);
    try {
        SoakFolder folder(arguments->folder);
        Base::srand(unsigned(arguments->seed));
        RENDER::setSystemFactory(quietNullGraphics);
        SoakTable table(stdout);
        int64_t errorLines = 0;
        {
            ErrorLines errors;
            errorLines = play(*arguments, errors, table);
        }
        RENDER::setSystemFactory(nullptr);
        return table.checkGoals(errorLines) ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "soak: %s\n", error.what());
        return 1;
    }
}

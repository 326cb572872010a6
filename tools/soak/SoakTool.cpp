// The soak run: the real game headless (null graphics device, OpenAL's null output), seeded, at
// 60 frames a simulated second as fast as the machine runs, played by a script for the given
// simulated minutes. Each simulated minute it prints a row of what lives (memory, device objects,
// caches, entities, sound sources, open files, the loader queue) with that minute's frame times,
// and every line the game wrote to its error stream; at the end it checks the goals, which its
// exit status gives: 0 met, 1 missed, 2 bad arguments.
#include "app/Application.h"
#include "app/GameLoop.h"
#include "app/LiveCounts.h"
#include "core/base/Random.h"
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "tools/soak/ErrorLines.h"
#include "tools/soak/SoakFolder.h"
#include "tools/soak/SoakPlayer.h"
#include "tools/soak/SoakTable.h"

#include <chrono>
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
    int64_t seed = 1;
    bool switchesCars = false;
    std::string folder;
};

std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "--minutes" || argument == "--seed") && i + 1 < argc) {
            const std::optional<int64_t> value = parseFrameCount(argv[++i]);
            if (!value || (argument == "--minutes" && *value == 0)) {
                std::fprintf(stderr, "soak: \"%s\" is no %s\n", argv[i],
                             argument == "--minutes" ? "number of minutes" : "seed");
                return std::nullopt;
            }
            (argument == "--minutes" ? arguments.minutes : arguments.seed) = *value;
        } else if (argument == "--cars") {
            arguments.switchesCars = true;
        } else if (arguments.folder.empty() && !argument.starts_with("--")) {
            arguments.folder = argument;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.folder.empty()) return std::nullopt;
    return arguments;
}

// The game on the null device, which keeps no record of its calls (they would only grow) and
// fills no pixels (nothing reads them back).
std::unique_ptr<Platform::GraphicsSystem> quietNullGraphics(Platform::Window*) {
    Platform::NullSystemOptions options;
    options.device.recordCalls = false;
    options.device.keepPixels = false;
    return std::make_unique<Platform::NullGraphicsSystem>(options);
}

// Runs the game for the given minutes; answers the number of error lines.
int64_t play(const Arguments& arguments, ErrorLines& errors, SoakTable& table) {
    ScriptedKeys keys;
    SoakPlayer player(keys, arguments.switchesCars);
    Application application(nullptr, &keys);
    int64_t errorLines = 0;
    const int64_t framesPerMinute = 60 * SoakPlayer::framesPerSecond;
    const float frameTime = 1.0f / SoakPlayer::framesPerSecond;
    try {
        for (int64_t frame = 0; frame < arguments.minutes * framesPerMinute; ++frame) {
            player.beforeFrame(frame);
            const auto start = std::chrono::steady_clock::now();
            application.update(frameTime);
            table.addFrameTime(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            if (SoakPlayer::measuresAfter(frame)) table.addCycleEnd(readLiveCounts());
            if ((frame + 1) % framesPerMinute == 0) {
                table.printRow(int32_t((frame + 1) / framesPerMinute), readLiveCounts());
                errorLines += table.printErrorStream(errors.take());
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stdout, "frame failed: %s\n", error.what());
        ++errorLines;
    }
    application.terminate();
    return errorLines + table.printErrorStream(errors.take());
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: soak [--minutes N] [--seed N] [--cars] GAME_FOLDER\n");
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

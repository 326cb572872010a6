// scene_viewer <folder> [entity type] [--frames N]: the engine without the game, run from a game
// folder, showing the city through its level, or one scene entity type alone, through a free
// camera. "--frames" ends it after N frames.
#include "app/GameLoop.h"
#include "core/base/Errors.h"
#include "tools/viewer/ViewerGame.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

int usage() {
    std::fputs("usage: scene_viewer <folder> [entity type] [--frames N]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    std::string type;
    int64_t frames = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--frames") {
            if (++i == argc) return usage();
            const std::optional<int64_t> count = parseFrameCount(argv[i]);
            if (!count) return usage();
            frames = *count;
        } else if (folder.empty()) {
            folder = argument;
        } else if (type.empty()) {
            type = argument;
        } else {
            return usage();
        }
    }
    if (folder.empty()) return usage();
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) {
        Base::writeDiagnostic("scene_viewer: cannot enter \"" + folder + "\": " + error.message());
        return 1;
    }
    if (!type.empty()) ViewerGame::setSceneType(type);
    return runGameLoop(frames);
}

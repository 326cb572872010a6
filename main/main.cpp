// The program's entry point: the game, run from the game folder (the working directory).
// "--frames N" ends it after N frames, as the start-up benchmark does after the first.
#include "app/GameLoop.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int64_t frameLimit = -1;
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) {
        const std::optional<int64_t> count = parseFrameCount(argv[2]);
        if (!count) {
            std::fprintf(stderr, "citytaxi: \"%s\" is no frame count\n", argv[2]);
            return 2;
        }
        frameLimit = *count;
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: citytaxi [--frames N]\n");
        return 2;
    }
    return runGameLoop(frameLimit);
}

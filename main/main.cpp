// The program's entry point: the game, run from the game folder (the working directory).
// "--frames N" ends it after N frames, as the start-up benchmark does after the first.
#include "app/GameLoop.h"

#include <charconv>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int64_t frameLimit = -1;
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) {
        const char* end = argv[2] + std::strlen(argv[2]);
        const auto [at, error] = std::from_chars(argv[2], end, frameLimit);
        if (error != std::errc() || at != end || frameLimit < 0) {
            std::fprintf(stderr, "citytaxi: \"%s\" is no frame count\n", argv[2]);
            return 2;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: citytaxi [--frames N]\n");
        return 2;
    }
    return runGameLoop(frameLimit);
}

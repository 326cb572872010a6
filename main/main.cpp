// The program's entry point: the game, run from the game folder (the working directory).
#include "app/GameLoop.h"

int main() {
    return runGameLoop();
}

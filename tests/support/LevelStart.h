#pragma once

#include "app/Application.h"
#include "game/Game.h"

// The level start that the garage's play leads to, in the application's next frame: the world's
// contexts finished, the player's car bound and placed, the level shown around the origin, the
// traffic moving; the game then drives. For tests of the world that skip the menus.
inline void startLevel(Application& application, float frameTime) {
    if (Game* game = Game::instance()) game->state = LevelLoading;
    application.update(frameTime);
}

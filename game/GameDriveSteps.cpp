// The driving supervision's frames: nothing is supervised yet.
#include "game/Game.h"

void Game::drive(float) {}

void Game::stepFuelStation() {}

void Game::stepEvacuationPrompt() {}

/*
 * Sets the flow straight to state 12, InGarage, and nothing else.
 */
#include "game/Game.h"

void Game::enterGarage() {
    state = 12;
}

// The screens' click and hover handlers. The menus, the garage and the briefing do nothing yet.
#include "game/Game.h"

bool Game::onMainMenuClick(GUI::Button*) {
    return true;
}

bool Game::onCharacterClick(GUI::Button*) {
    return true;
}

bool Game::onGarageClick(GUI::Button*) {
    return true;
}

bool Game::onPlayClick(GUI::Button*) {
    return true;
}

bool Game::onRepairClick(GUI::Button*) {
    return true;
}

bool Game::onTaskClick(GUI::Button*) {
    return true;
}

bool Game::onCharacterHover(const GUI::BaseComponent::MouseOver&) {
    return true;
}

#include "game/Game.h"

#include "core/app/Application.h"

BASE_REGISTER_CLASS(Game, "Game", Entity)

namespace {

EntityChannel& channel(const char* name) {
    return Application::instance()->getChannel(Base::Name(name));
}

}  // namespace

void Game::create() {
    channel("realize").add(this, 0);
    channel("execute").add(this, 0);
}

void Game::destroy() {
    channel("realize").remove(this);
    channel("execute").remove(this);
}

#pragma once

#include "car/CarHUD.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "game/Game.h"
#include "ui/GameInterface.h"

// A state number the game flow leaves alone: the game neither drives nor changes screens.
inline constexpr int32_t idleGameState = -1;

// Tests of the 3D view take the renderer from the head-up display (it draws nothing without
// one), and keep the game idle with no screen up, so that no overlay, glass or prompt covers the
// view, for the application's whole run.
inline void hideHud() {
    if (Game* game = Game::instance()) {
        game->state = idleGameState;
        if (game->gameInterface) game->gameInterface->selectScreen(nullptr);
    }
    EntityMng* entities = EntityMng::instance();
    if (!entities) return;
    auto* hud = dynamic_cast<CarHUD*>(
        HEntity::entityOf(entities->find(Base::Name("glob\\CarHUD"))).get());
    if (hud) hud->render = nullptr;
}

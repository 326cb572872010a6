#pragma once

#include "car/CarHUD.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "game/Game.h"

// Tests of the 3D view take the renderer from the head-up display, which the game shows once
// the level is live (it draws nothing without one), and keep the game out of the driving
// state, whose overlay and damage glass would cover the view, for the application's whole run.
inline void hideHud() {
    if (Game* game = Game::instance()) {
        game->startsDriving = false;
        game->state = 0;
    }
    EntityMng* entities = EntityMng::instance();
    if (!entities) return;
    auto* hud = dynamic_cast<CarHUD*>(
        HEntity::entityOf(entities->find(Base::Name("glob\\CarHUD"))).get());
    if (hud) hud->render = nullptr;
}

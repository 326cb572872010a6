#include "tools/soak/SoakPlayer.h"

#include "core/base/Errors.h"
#include "core/res/ResourceMgr.h"
#include "game/Game.h"
#include "game/Level.h"
#include "game/PlayerStats.h"
#include "platform/VirtualKeys.h"

void SoakPlayer::beforeFrame(int64_t frame) {
    const int32_t at = int32_t(frame % cycleFrames);
    const int32_t second = at / framesPerSecond;
    // A circle to the left, a stop, then a circle to the right and a stop: the taxi stays near
    // its start street.
    if (second < 10)
        keys_.hold({VirtualKey::Up, VirtualKey::Left});
    else if (second < 14)
        keys_.hold({VirtualKey::Down});
    else if (second >= 25 && second < 27)
        keys_.hold({VirtualKey::Up, VirtualKey::Right});
    else
        keys_.hold({VirtualKey::Down});

    Base::RCRef<Level> level = Level::live();
    Game* game = Game::instance();
    if (!level || !game) return;
    if (at == hideFrame) {
        level->hide();
    } else if (at == measureFrame) {
        // The counts are taken with nothing left to load.
        ResourceMgr::instance().waitAll("");
        ResourceMgr::instance().releaseLoaderReferences();
    } else if (at == startFrame) {
        level->start();
    }
    if (!switchesCars_) return;
    const std::vector<std::string>& cars = game->carContextNames;
    if (at == otherCarFrame && !cars.empty()) {
        ownCar_ = game->currentCarContext;
        game->setCar(cars[size_t(frame / cycleFrames + 1) % cars.size()]);
    } else if (at == ownCarFrame && !ownCar_.empty()) {
        game->setCar(ownCar_);
    } else if (at == saveFrame) {
        saveAndLoad(frame / cycleFrames);
    }
}

void SoakPlayer::saveAndLoad(int64_t cycle) {
    Game& game = *Game::instance();
    const int32_t slot = 1 + int32_t(cycle % 3);
    if (!game.saveGame(slot)) return;  // the game said why
    // What the file holds, the bound car's damage included, is what the load must put back.
    const SaveGame saved = game.makeSave();
    PlayerStats::instance().money += 1;
    if (game.loadGame(slot) != Game::SlotLoad::loaded || !(game.makeSave() == saved))
        Base::writeDiagnostic("soak: slot " + std::to_string(slot) +
                              " did not give back what was saved");
}

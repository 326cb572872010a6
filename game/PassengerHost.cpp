/*
 * Connects passengers to the running game through a replaceable host. current() returns the host
 * given to set(), or else a built-in one that forwards to Game. That one looks the game up on each
 * call and keeps no state; without a game, its queries give neutral values and its actions do
 * nothing.
 */
#include "game/PassengerHost.h"

#include "car/CarHUD.h"
#include "core/entity/EntityMng.h"
#include "game/Game.h"
#include "game/GameProcess.h"

namespace {

// The bits a passenger's "keep the rules" condition counts.
constexpr int32_t countedViolations = 2 | 4 | 8;

class GamePassengers : public PassengerHost {
public:
    bool isDriving() override {
        const Game* game = Game::instance();
        return game && game->state == Driving;
    }
    CarHUD* hud() override {
        EntityMng* entities = EntityMng::instance();
        const Base::RCRef<HEntity> handle =
            entities ? entities->find(Base::Name("glob\\CarHUD")) : nullptr;
        // The handle is released on return, so the raw pointer does not keep the HUD alive; ask
        // again instead of storing it.
        return handle ? dynamic_cast<CarHUD*>(handle->entity()) : nullptr;
    }
    int32_t carIndex() override {
        const Game* game = Game::instance();
        return game ? game->carIndex : 0;
    }
    float carCondition() override {
        // carIndex() gives 0 without a game, so this then reports the first catalogue entry,
        // whereas carKey() returns an empty string. An index outside the catalogue gives 1.0.
        const std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
        const int32_t index = carIndex();
        return index >= 0 && index < int32_t(catalogue.size())
                   ? catalogue[size_t(index)].condition
                   : 1.0f;
    }
    std::string carKey() override {
        const Game* game = Game::instance();
        const int32_t index = carIndex();
        return game && index >= 0 && index < int32_t(game->carThirdNames.size())
                   ? game->carThirdNames[size_t(index)]
                   : std::string();
    }
    void showTaskBriefing(const Order& order, int32_t money) override {
        if (Game* game = Game::instance()) game->showTaskBriefing(order, money);
    }
    void showResults(const RideResults& results) override {
        if (Game* game = Game::instance())
            game->showResults(results.baseFare, results.speedBonus, results.driftBonus,
                              results.allowedSeconds, results.usedSeconds, results.timeBonus,
                              results.paid);
    }
    void showFinesResult(const std::u16string& text, int32_t fine) override {
        if (Game* game = Game::instance()) game->showFinesResult(text, fine);
    }
    int32_t pendingViolations() override {
        const Game* game = Game::instance();
        // Bits outside the mask are dropped: a pending value of 5 (1 | 4) comes back as 4.
        return game ? game->pendingViolations & countedViolations : 0;
    }
    void countViolation(int32_t mark) override {
        Game* game = Game::instance();
        if (!game) return;
        // Only a timer at zero gets this small nonzero value; one already running is left as it
        // is.
        if (game->rulesHintTimer == 0) game->rulesHintTimer = 0.0001f;
        // The mark picks the component by name, so 2 shows "ruleCount2". A missing overlay or
        // component skips just this step.
        if (game->windows.overlay)
            if (GUI::BaseComponent* shown =
                    game->windows.overlay->findChild(("ruleCount" + std::to_string(mark)).c_str()))
                shown->setVisible(true);
        game->playUiSound("stapler");
        // Clears every pending bit, including those the mask hides, so the next
        // pendingViolations() does not report the same violation again.
        game->pendingViolations = 0;
        game->speedingTimer = 0;
        game->violationMessageTimer = 0;
    }
    void playUiSound(const std::string& name) override {
        if (Game* game = Game::instance()) game->playUiSound(name);
    }
};

// Returns a reference to the pointer itself, which lets set() replace what current() reads.
PassengerHost*& installed() {
    static PassengerHost* host = nullptr;
    return host;
}

}  // namespace

PassengerHost& PassengerHost::current() {
    static GamePassengers game;
    PassengerHost* host = installed();
    return host ? *host : game;
}

// Null brings the built-in host back. The pointer is stored without ownership, so the host must
// outlive its use here.
void PassengerHost::set(PassengerHost* host) {
    installed() = host;
}


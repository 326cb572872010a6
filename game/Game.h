#pragma once

#include "core/entity/Entity.h"
#include "game/SignBox.h"

// The one game entity: created by class name at start-up, it runs the game flow from the
// "execute" channel and draws its share of the screen from "realize".
class Game : public Entity {
    BASE_OBJECT(Game)
public:
    // The sound system lives as long as the game: made here when "sound"/"enabled" is set.
    Game();
    ~Game() override;

    void create() override;
    void destroy() override;
    void execute() override;
    void realize() override {}
    void enable() override {}
    void disable() override {}

private:
    // Until the game flow exists: the level starts once it is live, then is seen through its
    // "camera" node.
    void showLevel();
    // Until the game flow exists: the skid marks serve the car once it is live.
    void setUpWheelTraces();

    bool started_ = false;
    bool levelStarted_ = false;
    bool tracesSetUp_ = false;
    SignBox signBox_;
};

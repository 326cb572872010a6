#pragma once

#include "core/entity/Entity.h"
#include "scene/LevelScenes.h"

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
    // Until the level code exists: the level's scenes are drawn, through its "camera" node.
    void showLevel();
    // Until the game flow exists: the skid marks serve the car once it is live.
    void setUpWheelTraces();

    bool started_ = false;
    bool tracesSetUp_ = false;
    LevelScenes levelScenes_;
    Base::RCRef<Node::ITransform> collisionRoot_;  // the root whose scenes have collision
};

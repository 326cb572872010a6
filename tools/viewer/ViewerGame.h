#pragma once

#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "game/SignBox.h"
#include "render/ITransform.h"
#include "tools/viewer/FreeCamera.h"

#include <optional>
#include <string>

class Level;

// The viewer's "Game": runs the game data's start-up, then shows the city through its level with
// the sign box, or the scene of one entity type alone as a level shows its scenes (the level's
// own scene with the districts it places), and flies a free camera through it, starting at the
// scene's "camera" node.
class ViewerGame : public Entity {
    BASE_OBJECT(ViewerGame)
public:
    // The entity type shown alone; the level when empty, as it is unless set before the
    // application starts.
    static void setSceneType(std::string type);

    void create() override;
    void destroy() override;
    void execute() override;
    void realize() override {}
    void enable() override {}
    void disable() override {}

private:
    // The shown type's instance, or one made in the level's slot when the data create none.
    Base::RCRef<Node::ITransform> findOrSpawnScene();
    // The level's scene and its locations, from its camera.
    void showLevel(Level& level);
    void show(const Base::RCRef<Node::ITransform>& root);
    void flyCamera(const Base::RCRef<Node::ITransform>& start);

    bool started_ = false;
    bool levelShown_ = false;
    Base::RCRef<HEntity> spawned_;
    Base::RCRef<Node::ITransform> shown_;
    SignBox signBox_;
    std::optional<FreeCamera> camera_;
    float fov_ = 1.0f, zNear_ = 0.1f, zFar_ = 6000.0f;
};

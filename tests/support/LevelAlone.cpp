/*
 * Shows the level through its own camera with the car out of the way. switchCarOff turns off the
 * car and camera entities, then adds an entity to the application's "execute" channel that sets
 * the renderer's camera from the level's node. The application and the entity manager must exist
 * before the call.
 */
#include "support/LevelAlone.h"

#include "app/Application.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "game/Level.h"
#include "render/RENDER.h"
#include "scene/Camera.h"

namespace {

// Places the view at the level's "camera" node each frame, where the car's camera would.
class LevelCameraView : public Entity {
    BASE_OBJECT(LevelCameraView)
public:
    void execute() override {
        Base::RCRef<Level> level = Level::live();
        auto camera = level ? Base::dynamicRefCast<Node::Camera>(level->findLocator("camera"))
                            : nullptr;
        // With no level, camera node or renderer, the view is left as it was.
        if (camera && RENDER::instance())
            RENDER::instance()->setCamera(camera->getFov(), camera->getNear(), camera->getFar(),
                                          camera->getTransform(Node::SpaceWorld).toMatrix4());
    }
    void realize() override {}
    void enable() override {}
    void disable() override {}
};

}  // namespace

BASE_REGISTER_CLASS(LevelCameraView, "TestLevelCameraView", Entity)

void switchCarOff() {
    // An instance that is not found is skipped.
    for (const char* instance : {"glob\\Camera", "car"})
        if (Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(instance))) {
            handle->setWanted(false);
            handle->setActive(0);
        }
    Application::instance()->getChannel(Base::Name("execute")).add(new LevelCameraView, 0);
    // This frame's view too.
    LevelCameraView().execute();
}

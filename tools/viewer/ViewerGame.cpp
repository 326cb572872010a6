#include "tools/viewer/ViewerGame.h"

#include "core/app/Application.h"
#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"
#include "render/RENDER.h"

BASE_REGISTER_CLASS(ViewerGame, "Game", Entity)

namespace {

std::string& sceneType() {
    static std::string type = "level1\\city";
    return type;
}

EntityChannel& executeChannel() {
    return Application::instance()->getChannel(Base::Name("execute"));
}

}  // namespace

void ViewerGame::setSceneType(std::string type) {
    sceneType() = std::move(type);
}

void ViewerGame::create() {
    executeChannel().add(this, 0);
}

void ViewerGame::destroy() {
    executeChannel().remove(this);
}

void ViewerGame::execute() {
    if (!started_) {
        started_ = true;
        EntityMng::instance()->runCmds(Base::Name("startup"));
    }
    Base::RCRef<Node::ITransform> root = findOrSpawnScene();
    if (!root) return;
    const std::string& type = sceneType();
    scenes_.show(root, type.substr(0, type.rfind('\\') + 1));
    flyCamera(*root);
}

Base::RCRef<Node::ITransform> ViewerGame::findOrSpawnScene() {
    if (spawned_) return Base::dynamicRefCast<Node::ITransform>(spawned_->getEntity());
    if (auto scene = LevelScenes::sceneOf(sceneType())) return scene;
    // Made like the city, so that it reads its data from the level's context.
    Base::RCRef<Node::ITransform> city = LevelScenes::sceneOf("level1\\city");
    spawned_ = HEntity::spawnLike(Base::Name(sceneType()), city.get(), 3);
    auto scene = Base::dynamicRefCast<Node::ITransform>(spawned_->getEntity());
    if (!scene)
        Base::writeDiagnostic("scene_viewer: \"" + sceneType() + "\" gives no scene to show");
    return scene;
}

void ViewerGame::flyCamera(Node::ITransform& root) {
    if (camera_) {
        InputMap& input = Application::instance()->inputMap();
        camera_->update([&input](std::string_view action) { return input.getAxis(action); },
                        Application::instance()->getDeltaTime());
    } else if (auto node = LevelScenes::camera(root)) {
        fov_ = node->getFov();
        zNear_ = node->getNear();
        zFar_ = node->getFar();
        camera_.emplace(node->getTransform(Node::SpaceWorld).toMatrix4());
    } else {
        // No camera in the scene: from 20 m above its origin, looking along +z.
        Matrix4 start = root.getTransform(Node::SpaceWorld).toMatrix4();
        start.m[3][1] += 20.0f;
        camera_.emplace(start);
    }
    RENDER::instance()->setCamera(fov_, zNear_, zFar_, camera_->matrix());
}

/*
 * Runs once per "execute" event: the first run starts the game data, and each later step waits
 * until a level is live. From there the frame either shows that level or finds one scene and shows
 * it, and both ways end in flyCamera, which sets the render camera. The scene type is kept outside
 * the entity, so it can be set before one exists. Flags and held references make the per-frame
 * calls repeatable: starting, spawning and adding a scene happen once, not every frame.
 */
#include "tools/viewer/ViewerGame.h"

#include "app/Application.h"
#include "core/base/Errors.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityMng.h"
#include "core/entity/EntityType.h"
#include "game/Level.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "scene/Camera.h"

BASE_REGISTER_CLASS(ViewerGame, "Game", Entity)

namespace {

// Constructed at first use, so it is ready however early setSceneType is called.
std::string& sceneType() {
    static std::string type;
    return type;
}

// False while the level has no scene, or its scene has no handle or type; execute then looks for
// the type as a separate scene.
bool isLevelSceneType(const Level& level) {
    const Base::RCRef<Node::ITransform> scene = level.sceneNode();
    const HEntity* handle = scene ? scene->handle() : nullptr;
    return handle && handle->type() && handle->type()->name == Base::Name(sceneType());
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
    // Takes out only a scene added through show(); a level started by showLevel is not tracked in
    // shown_.
    show(nullptr);
    signBox_.hide();
}

void ViewerGame::execute() {
    if (!started_) {
        // Set before the commands run, so the start-up is never repeated.
        started_ = true;
        EntityMng* entities = EntityMng::instance();
        entities->runCmds(Base::Name("startupPhys"));
        entities->runCmds(Base::Name("startup"));
        // The world's contexts, loaded before the first frame goes on.
        for (const char* name : {"ctxGlob", "ctxLevel1"})
            if (EntityCtx* context = entities->findCtx(Base::Name(name))) {
                context->request();
                context->finish();
            }
    }
    Base::RCRef<Level> level = Level::live();
    if (!level) return;
    if (sceneType().empty()) {
        showLevel(*level);
        signBox_.update();
        return;
    }
    // The level's own scene holds no meshes: its districts are locations, which the level
    // shows around it.
    if (isLevelSceneType(*level)) {
        showLevel(*level);
        return;
    }
    Base::RCRef<Node::ITransform> root = findOrSpawnScene();
    if (!root) return;
    show(root);
    int32_t position = 0;
    // Looked up every frame, but flyCamera reads it only until the free camera exists.
    Base::RCRef<Node::ITransform> camera = root->findNextByName(position, "camera", -1);
    flyCamera(camera ? camera : root);
}

Base::RCRef<Node::ITransform> ViewerGame::findOrSpawnScene() {
    if (spawned_) return Base::dynamicRefCast<Node::ITransform>(spawned_->getEntity());
    Base::RCRef<HEntity> existing = EntityMng::instance()->find(Base::Name(sceneType()));
    // An instance that is no transform falls through to the spawn below.
    if (auto scene = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(existing)))
        return scene;
    // Made like the level's scene, so that it reads its data from the level's contexts.
    Base::RCRef<Level> level = Level::live();
    Base::RCRef<Node::ITransform> levelScene = level ? level->sceneNode() : nullptr;
    auto model = Base::dynamicRefCast<Entity>(levelScene);
    if (!model) return nullptr;
    spawned_ = HEntity::spawnLike(Base::Name(sceneType()), model.get(), 3);
    auto scene = Base::dynamicRefCast<Node::ITransform>(spawned_->getEntity());
    // Written once: spawned_ is set by now, so later frames return at the top with the same null.
    if (!scene)
        Base::writeDiagnostic("scene_viewer: \"" + sceneType() + "\" gives no scene to show");
    return scene;
}

void ViewerGame::showLevel(Level& level) {
    if (!levelShown_) {
        levelShown_ = true;
        level.start();
    }
    flyCamera(level.findLocator("camera"));
}

void ViewerGame::show(const Base::RCRef<Node::ITransform>& root) {
    // execute passes the same root each frame, which must not be added again.
    if (shown_ == root) return;
    SceneMgr* scenes = SceneMgr::instance();
    // Has to come before shown_ is overwritten, while the old root is still known.
    if (shown_ && scenes) scenes->removeScene(*shown_);
    shown_ = root;
    // As a level shows its locations: static occluders and shadow receivers.
    constexpr uint32_t locationFlags = 0x180;
    if (shown_ && scenes) scenes->addScene(*shown_, locationFlags, 0, 0, 4);
}

void ViewerGame::flyCamera(const Base::RCRef<Node::ITransform>& start) {
    // The start node counts only for the first placement; afterwards even a null start keeps the
    // camera flying.
    if (camera_) {
        InputMap& input = Application::instance()->inputMap();
        camera_->update([&input](std::string_view action) { return input.getAxis(action); },
                        Application::instance()->getDeltaTime());
    } else if (auto node = Base::dynamicRefCast<Node::Camera>(start)) {
        fov_ = node->getFov();
        zNear_ = node->getNear();
        zFar_ = node->getFar();
        camera_.emplace(node->getTransform(Node::SpaceWorld).toMatrix4());
    } else if (start) {
        // No camera: from 20 m above the scene's origin, looking along +z.
        Matrix4 from = start->getTransform(Node::SpaceWorld).toMatrix4();
        // Row 3 holds the position, so a scene at y = 5 is viewed from y = 25. The lens values
        // keep their defaults here.
        from.m[3][1] += 20.0f;
        camera_.emplace(from);
    } else {
        // Nothing to start from yet: the render camera is left alone and the next frame tries
        // again.
        return;
    }
    RENDER::instance()->setCamera(fov_, zNear_, zFar_, camera_->matrix());
}

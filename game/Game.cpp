#include "game/Game.h"

#include "core/app/Application.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "game/LevelCollisionStandIn.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "scene/Camera.h"
#include "sound/SoundSystem.h"

BASE_REGISTER_CLASS(Game, "Game", Entity)

namespace {

EntityChannel& channel(const char* name) {
    return Application::instance()->getChannel(Base::Name(name));
}

}  // namespace

Game::Game() {
    const Settings& settings = Settings::instance();
    Sound::createSoundSystem(settings.getBool("sound", "enabled"),
                             settings.getFloat("sound", "sound_volume"),
                             settings.getFloat("sound", "music_volume"));
}

Game::~Game() {
    Sound::destroySoundSystem();
}

void Game::create() {
    channel("realize").add(this, 0);
    channel("execute").add(this, 0);
}

void Game::destroy() {
    channel("realize").remove(this);
    channel("execute").remove(this);
}

void Game::execute() {
    // The first frame sets the world up from the entity data.
    if (!started_) {
        started_ = true;
        EntityMng::instance()->runCmds(Base::Name("startup"));
    }
    showLevel();
}

void Game::showLevel() {
    SceneMgr* scenes = SceneMgr::instance();
    if (!scenes) return;
    const auto sceneOf = [](const std::string& type) -> Base::RCRef<Node::ITransform> {
        Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(type));
        return handle ? Base::dynamicRefCast<Node::ITransform>(handle->getEntity()) : nullptr;
    };
    Base::RCRef<Node::ITransform> city = sceneOf("level1\\city");
    if (levelScenes_.empty() || levelScenes_.front() != city) {
        for (const auto& scene : levelScenes_) scenes->removeScene(*scene);
        levelScenes_.clear();
        if (!city) return;
        // Locations: static occluders and shadow receivers.
        constexpr uint32_t locationFlags = 0x180;
        levelScenes_.push_back(city);
        int32_t position = 0;
        while (auto location = city->findNextByTag(position, "level_loc", -1))
            if (auto scene = sceneOf("level1\\" + location->getName()))
                levelScenes_.push_back(scene);
        for (const auto& scene : levelScenes_) {
            scenes->addScene(*scene, locationFlags, 0, 0, 4);
            addLevelCollision(*scene);
        }
    }
    // The car's camera places the view once it runs.
    if (EntityMng::instance()->find(Base::Name("glob\\Camera"))) return;
    int32_t position = 0;
    auto camera = Base::dynamicRefCast<Node::Camera>(city->findNextByName(position, "camera", -1));
    if (camera)
        RENDER::instance()->setCamera(camera->getFov(), camera->getNear(), camera->getFar(),
                                      camera->getTransform(Node::SpaceWorld).toMatrix4());
}

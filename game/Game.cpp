#include "game/Game.h"

#include "app/Application.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "game/Level.h"
#include "render/RENDER.h"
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
    signBox_.hide();
}

void Game::execute() {
    // The first frame sets the world up from the entity data.
    if (!started_) {
        started_ = true;
        EntityMng::instance()->runCmds(Base::Name("startup"));
    }
    showLevel();
    setUpWheelTraces();
    signBox_.update();
}

void Game::setUpWheelTraces() {
    if (tracesSetUp_) return;
    EntityMng* entities = EntityMng::instance();
    const Base::RCRef<HEntity> car = entities->find(Base::Name("car"));
    const Base::RCRef<HEntity> traces = entities->find(Base::Name("glob\\wheelTrace"));
    if (!car || !car->isLive() || !traces || !traces->getEntity()) return;
    tracesSetUp_ = true;
    traces->getEntity()->update(0);
}

void Game::showLevel() {
    Base::RCRef<Level> level = Level::live();
    if (!level) return;
    if (!levelStarted_) {
        levelStarted_ = true;
        level->start();
    }
    // The car's camera places the view while it runs.
    Base::RCRef<HEntity> carCamera = EntityMng::instance()->find(Base::Name("glob\\Camera"));
    if (carCamera && carCamera->isLive()) return;
    auto camera = Base::dynamicRefCast<Node::Camera>(level->findLocator("camera"));
    if (camera && RENDER::instance())
        RENDER::instance()->setCamera(camera->getFov(), camera->getNear(), camera->getFar(),
                                      camera->getTransform(Node::SpaceWorld).toMatrix4());
}

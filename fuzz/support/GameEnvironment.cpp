/*
 * Starts the game on a copy of the sample folder and undoes that in reverse: settings and working
 * folder are in place before the application is made, and the application is gone before either is
 * put back.
 */
#include "fuzz/support/GameEnvironment.h"

#include "app/Application.h"
#include "platform/NullGraphics.h"
#include "render/IRender.h"
#include "render/RENDER.h"

GameEnvironment::GameEnvironment() : savedSettings_(Settings::instance()) {
    std::filesystem::copy(SAMPLE_GAME_FOLDER, folder_.path(),
                          std::filesystem::copy_options::recursive);
    Settings::instance() = Settings(folder_ / "settings.bin");
    Settings::instance().set("system", "mbPerSec", {Base::floatValue(1.0e6f)});
    working_.emplace(folder_.path());
    application_ = std::make_unique<Application>(nullptr);
}

GameEnvironment::~GameEnvironment() {
    application_->terminate();
    application_.reset();
    // Leaves the copy before folder_ is destroyed, which happens after this body.
    working_.reset();
    Settings::instance() = savedSettings_;
}

void GameEnvironment::forgetDeviceCalls() {
    auto* render = dynamic_cast<RENDER*>(g_render);
    if (auto* device = dynamic_cast<Platform::NullDevice*>(render ? render->device() : nullptr))
        device->clearCalls();
}

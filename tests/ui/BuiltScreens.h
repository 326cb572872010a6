#pragma once

#include "app/Application.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "support/FakeInputDevice.h"
#include "support/SampleGameFolder.h"
#include "support/SettingChanges.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

// The sample game started headless on the null device at a screen size, with the screens its
// interface built; the settings and the working folder are put back afterwards.
class BuiltScreens {
public:
    using Windows = Game::Windows;

    BuiltScreens(int32_t width, int32_t height) {
        RENDER::setSystemFactory([](Platform::Window*) {
            return std::make_unique<Platform::NullGraphicsSystem>(Platform::NullSystemOptions{});
        });
        Settings::instance() = Settings("settings.bin");
        size.set("display", "width", Base::intValue(width));
        size.set("display", "height", Base::intValue(height));
        GameProcess::reset();
        application = std::make_unique<Application>(nullptr, &input);
        application->update(1.0f / 60);
        game = Game::instance();
        interface = game->gameInterface.get();
    }
    ~BuiltScreens() {
        application->terminate();
        RENDER::setSystemFactory(nullptr);
        size.restore();
        Settings::instance() = previousSettings;
        GameProcess::reset();
    }
    BuiltScreens(const BuiltScreens&) = delete;
    BuiltScreens& operator=(const BuiltScreens&) = delete;

    // The component at the "/"-separated path below the window, each step a name or "#" and a
    // child's index for an unnamed one; null when a step is missing.
    GUI::BaseComponent* find(GUI::BaseComponent* Windows::*window, const std::string& path) const {
        GUI::BaseComponent* component = game->windows.*window;
        std::istringstream steps(path);
        for (std::string step; component && std::getline(steps, step, '/');) {
            if (step.starts_with('#')) {
                const size_t index = std::stoul(step.substr(1));
                const auto& children = component->children();
                component = index < children.size() ? children[index] : nullptr;
            } else {
                component = component->findChild(step.c_str());
            }
        }
        return component;
    }

    template <class T>
    T* find(GUI::BaseComponent* Windows::*window, const std::string& path) const {
        return dynamic_cast<T*>(find(window, path));
    }

private:
    SampleGameFolder folder;
    const Settings previousSettings = Settings::instance();
    SettingChanges size;
    FakeInputDevice input;

public:
    std::unique_ptr<Application> application;
    Game* game = nullptr;
    GameInterface* interface = nullptr;
};

#pragma once

#include "app/Application.h"
#include "core/base/Errors.h"
#include "core/base/Variant.h"
#include "core/res/ResourceMgr.h"
#include "platform/GLGraphicsSystem.h"
#include "platform/Window.h"
#include "render/RENDER.h"
#include "support/FakeInputDevice.h"
#include "support/HiddenHud.h"
#include "support/SampleGameFolder.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// The sample game run from its folder on a hidden square window, drawing through OpenGL. The
// settings it changes and the working folder are put back on close. Where no window can be made,
// the test is skipped.
class GLSampleGame {
public:
    GLSampleGame() = default;
    GLSampleGame(const GLSampleGame&) = delete;
    GLSampleGame& operator=(const GLSampleGame&) = delete;
    ~GLSampleGame() { close(); }

    // The setting's value until close.
    void set(const std::string& section, const std::string& key, Base::Variant value) {
        settings.set(section, key, std::move(value));
    }

    // False, with the test skipped, where there is no window. Without movies the game runs in
    // a folder that links to everything of the sample folder but its movies, so that the start-up's
    // logo does not cover the first frames.
    bool open(int32_t size, bool movies = false) { return open(size, size, movies); }

    // The same on a window of that width and height.
    bool open(int32_t width, int32_t height, bool movies = false) {
        if (movies)
            folder.emplace();
        else
            withoutMovies.emplace();
        set("display", "width", Base::intValue(width));
        set("display", "height", Base::intValue(height));
        try {
            window = std::make_unique<Platform::Window>(
                testing::UnitTest::GetInstance()->current_test_info()->test_suite_name(), width,
                height, true);
        } catch (const Base::Errors::Simple& error) {
            // GTEST_SKIP returns from the function it stands in.
            [&error] { GTEST_SKIP() << "no window: " << error.what(); }();
            return false;
        }
        RENDER::setSystemFactory(Platform::createGLGraphicsSystem);
        return true;
    }

    // A fresh application, the one before ended, through its first frame: the start-up, which
    // starts the logo and the world's loads.
    Application& start() {
        end();
        input.emplace();
        application_ = std::make_unique<Application>(window.get(), &*input);
        application_->update(0.01f);
        ResourceMgr::instance().waitAll("");
        return *application_;
    }

    // A fresh application through the start-up and the level start that the garage's play leads
    // to; the HUD is hidden and the game kept idle.
    Application& startLevel() {
        start();
        return startLevelOfStarted();
    }

    // The level start of the application that start made.
    Application& startLevelOfStarted() {
        if (Game* game = Game::instance()) game->state = LevelLoading;
        application_->update(0.01f);
        ResourceMgr::instance().waitAll("");
        hideHud();
        return *application_;
    }

    Application& application() const { return *application_; }

    // One frame that asks for the level's detail around the view, then the wait for its loads,
    // so that the frames after it draw the whole view however busy the machine is.
    void loadView() {
        application_->update(0.01f);
        ResourceMgr::instance().waitAll("");
    }

    void end() {
        if (application_) application_->terminate();
        application_.reset();
        input.reset();
    }

    // The application ended, the window closed, the settings and the working folder as they were.
    void close() {
        end();
        RENDER::setSystemFactory(nullptr);
        window.reset();
        settings.restore();
        folder.reset();
        withoutMovies.reset();
    }

private:
    SettingChanges settings;
    std::optional<SampleGameFolder> folder;
    std::optional<SampleFolderWithoutMovies> withoutMovies;
    std::unique_ptr<Platform::Window> window;
    std::optional<FakeInputDevice> input;
    std::unique_ptr<Application> application_;
};

/*
 * Carries the program from its settings to an exit code. The window is made first and the
 * application starts on it; a standard exception there becomes a diagnostic and exit code 1. Each
 * pass then pumps events, checks for an end, and either waits while the window is inactive or runs
 * one timed update. A failing frame ends the loop but still reaches the shutdown.
 */
#include "app/GameLoop.h"

#include "app/Application.h"
#include "app/FrameTimer.h"
#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "platform/GLGraphicsSystem.h"
#include "platform/Window.h"
#include "render/RENDER.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>

std::unique_ptr<Platform::Window> openGameWindow() {
    Settings& settings = Settings::instance();
    auto window = std::make_unique<Platform::Window>(
        settings.getString("system", "titleName"), settings.getInt("display", "width"),
        settings.getInt("display", "height"), settings.getBool("display", "window"));
    RENDER::setSystemFactory(Platform::createGLGraphicsSystem);
    return window;
}

int runGameLoop(int64_t frameLimit, const std::function<void()>& afterFrame) {
    std::unique_ptr<Platform::Window> window;
    // Declared after the window so that it is destroyed first: its destructor still calls the
    // window to clear the input listener.
    std::unique_ptr<Application> application;
    try {
        window = openGameWindow();
        // The start-up benchmark times the program to this line as to its end of frames.
        std::function<void()> sayShown;
        if (frameLimit >= 0)
            sayShown = [] {
                std::printf("window shown\n");
                std::fflush(stdout);
            };
        application = std::make_unique<Application>(window.get(), nullptr, sayShown);
    } catch (const std::exception& error) {
        Base::writeDiagnostic(std::string("start-up failed: ") + error.what());
        return 1;
    }

    int exitCode = 0;
    FrameTimer timer;
    int64_t frames = 0;
    while (frameLimit < 0 || frames < frameLimit) {
        window->pumpEvents();
        if (window->closed() || application->quitRequested()) break;
        if (!window->active()) {
            window->waitForEvent();
            // The timer is not read while waiting, so the first frame afterwards measures the
            // whole pause, which the timer cuts to one second.
            continue;
        }
        try {
            application->update(timer.next());
            if (afterFrame) afterFrame();
            ++frames;
        } catch (const std::exception& error) {
            Base::writeDiagnostic(std::string("frame failed: ") + error.what());
            exitCode = 1;
            break;
        }
    }
    // Said before the shutdown, which waits for the packs still loading: the start-up benchmark
    // times the program to this line.
    if (frameLimit >= 0 && frames == frameLimit) {
        // A frame that throws is not counted, so it cannot complete the limit. A limit of 0 skips
        // the loop and reports 0 frames.
        std::printf("%lld frames presented\n", static_cast<long long>(frames));
        std::fflush(stdout);
    }
    try {
        application->terminate();
    } catch (const std::exception& error) {
        Base::writeDiagnostic(std::string("shutdown failed: ") + error.what());
        exitCode = 1;
    }
    return exitCode;
}

std::optional<int64_t> parseFrameCount(std::string_view text) {
    int64_t count = -1;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, count);
    // The whole text must be used up: "12" gives 12, "12x" stops before the end, "-3" parses but
    // is negative, and an empty text is a conversion error.
    if (error != std::errc() || at != end || count < 0) return std::nullopt;
    return count;
}

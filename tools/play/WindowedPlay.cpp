/*
 * Runs a play script on the real game in a visible window. The window and the keys are built first
 * because the application is handed pointers to both, and the script's result or a caught
 * exception becomes the exit status.
 */
#include "tools/play/WindowedPlay.h"

#include "app/Application.h"
#include "app/GameLoop.h"
#include "platform/Window.h"
#include "tools/soak/ScriptedKeys.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

void snap(const std::string& name) {
    std::printf("shot %s\n", name.c_str());
    // Piped output is buffered in blocks, so without the flush a watcher would see the line too
    // late.
    std::fflush(stdout);
}

void shot(const std::string& name) {
    snap(name);
    // Sleeping on the calling thread keeps the script from running another frame.
    std::this_thread::sleep_for(std::chrono::seconds(2));
}

int playOnWindow(const char* tool, const std::function<PlayResult(ScriptedPlay&)>& script,
                 const std::function<void()>& afterFrame) {
    try {
        const std::unique_ptr<Platform::Window> window = openGameWindow();
        ScriptedKeys keys;
        Application application(window.get(), &keys);
        window->show();
        ScriptedPlay play(application, keys.keysDown);
        play.afterFrame = [&](double) {
            window->pumpEvents();
            if (afterFrame) afterFrame();
        };
        const PlayResult run = script(play);
        // The hook refers to locals here, so it is dropped before the shutdown.
        play.afterFrame = nullptr;
        if (!run) std::fprintf(stderr, "%s: %s\n", tool, run.why().c_str());
        application.terminate();
        return run ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", tool, error.what());
        return 1;
    }
}

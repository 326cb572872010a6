#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace Platform {
class Window;
}

// The window the settings describe, with OpenGL chosen as the render system for the application
// made on it next. Throws when the window cannot be made.
std::unique_ptr<Platform::Window> openGameWindow();

// The program around the engine, run from the game folder: opens the window the settings
// describe, starts the application on OpenGL, runs frames while the window is active until it
// closes or the game asks to quit, and shuts the engine down in order however the loop ends.
// A non-negative frame limit also ends the loop after that many frames; afterFrame, when given,
// runs after every frame. Returns the exit code.
int runGameLoop(int64_t frameLimit = -1, const std::function<void()>& afterFrame = {});

// The frame count "--frames" takes: a whole number of 0 or more, nothing else; none otherwise.
std::optional<int64_t> parseFrameCount(std::string_view text);

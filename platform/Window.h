#pragma once

#include "platform/InputDevice.h"
#include "platform/WindowInputListener.h"

#include <memory>
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace Platform {

// Whether the game may run on the video driver SDL chose: any driver of a real display, and the
// headless ones ("offscreen", "dummy", "evdev") only when the requested drivers (SDL_VIDEODRIVER:
// names separated by commas, any letter case) name them. Without a display SDL falls back to a
// headless driver by itself, and the game would run with nothing to show.
bool mayRunOnVideoDriver(std::string_view driver, std::string_view requested);

// The game's one window over SDL: borderless, drained of events without waiting. Losing the focus
// pauses the frames in a window and ends the program in full screen; closing the window, SIGINT
// and SIGTERM end it too. Without a display (see mayRunOnVideoDriver) the constructor throws.
class Window {
public:
    Window(const std::string& title, int width, int height, bool windowed);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void show();
    // Shows the window cleared to black, drawn straight into its own framebuffer: the OpenGL
    // context made on it is current, and its draw framebuffer is left as it was.
    void showCleared();
    // Handles every queued event and returns at once.
    void pumpEvents();
    // Blocks briefly for the next event: the loop yields while no frame runs.
    void waitForEvent();

    bool active() const { return active_; }
    SDL_Window* sdlWindow() const { return window_; }
    bool closed() const { return closed_; }

    // Key state, cursor and joystick of this window.
    InputDevice& inputDevice() { return *inputDevice_; }
    // Receives the keyboard and mouse events from the next pump on; nullptr stops them.
    void setInputListener(WindowInputListener* listener) { inputListener_ = listener; }

private:
    void forwardInput(const SDL_Event& event);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<InputDevice> inputDevice_;
    WindowInputListener* inputListener_ = nullptr;
    bool windowed_;
    bool active_ = false;
    bool closed_ = false;
};

}  // namespace Platform

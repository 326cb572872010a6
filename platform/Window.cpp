/*
 * Opens the SDL window and turns SDL's event queue into window state and listener calls. The
 * constructor starts the video subsystem, checks the chosen driver and creates the window hidden;
 * show or showCleared brings it up later. pumpEvents then drains the queue, keeping quit and
 * window events for active_ and closed_ and passing the others to forwardInput while a listener is
 * set. Nothing here resets closed_, so a request to end stays until the owner acts on it.
 */
#include "platform/Window.h"

#include "core/base/Errors.h"
#include "platform/DisplayLoss.h"
#include "platform/GLFunctions.h"
#include "platform/KeyMapping.h"
#include "platform/SdlInputDevice.h"
#include "platform/TextInput.h"
#include "platform/VirtualKeys.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace Platform {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The characters are taken as unsigned because tolower is undefined for negative values other
    // than EOF.
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

bool mayRunOnVideoDriver(std::string_view driver, std::string_view requested) {
    constexpr std::string_view headless[] = {"offscreen", "dummy", "evdev"};
    if (std::ranges::none_of(headless, [driver](std::string_view name) { return name == driver; }))
        return true;
    // An empty request names nothing, so a headless driver is refused. With "x11,Offscreen" and
    // the driver "offscreen", the first turn compares "x11" and the second matches.
    while (!requested.empty()) {
        const size_t comma = requested.find(',');
        if (sameIgnoringCase(requested.substr(0, comma), driver)) return true;
        requested =
            comma == std::string_view::npos ? std::string_view() : requested.substr(comma + 1);
    }
    return false;
}

// A throwing constructor never reaches the destructor, so each failure after the subsystem has
// started must quit it before throwing.
Window::Window(const std::string& title, int width, int height, bool windowed)
    : windowed_(windowed) {
    // SDL turns SIGINT and SIGTERM into a quit event, so they end the loop in order.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Base::Errors::Simple(std::string("Window: SDL video failed: ") + SDL_GetError());
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!mayRunOnVideoDriver(SDL_GetCurrentVideoDriver(), requested ? requested : "")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Base::Errors::Simple(
            "Window: no display to open the window on (set DISPLAY or WAYLAND_DISPLAY, or "
            "SDL_VIDEODRIVER=offscreen to run without showing anything)");
    }
    endAtOnceWhenTheDisplayIsLost();
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height, flags);
    if (!window_) {
        // Copied before the subsystem is shut down, which could change SDL's error text.
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Base::Errors::Simple("Window: no window: " + error);
    }
    inputDevice_ = std::make_unique<SdlInputDevice>(window_);
}

Window::~Window() {
    // The input device holds the raw window pointer, so it goes before the window does.
    inputDevice_.reset();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::show() {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    // A window that appears takes the focus; the focus events that follow keep this up to date.
    active_ = true;
}

void Window::showCleared() {
    show();
    // Rendering may be directed at another framebuffer; the swap shows only framebuffer 0, so that
    // one is bound for the clear and the old binding is put back. The clear colour stays black
    // afterwards.
    GLint drawing = 0;
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawing));
}

void Window::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            closed_ = true;
        } else if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: active_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (windowed_)
                        active_ = false;
                    else
                        closed_ = true;
                    break;
                case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
                default: break;
            }
        } else if (inputListener_) {
            forwardInput(event);
        }
    }
}

// Called only while inputListener_ is set, so it is not checked again here.
void Window::forwardInput(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN: {
            int32_t code = virtualKeyOf(event.key.keysym.sym, event.key.keysym.scancode);
            // Code 0 stands for a key without a virtual-key code; it is not reported.
            if (code == 0) break;
            inputListener_->onKeyDown(code);
            // These keys type a control character as well; their codes are those characters.
            if (code == VirtualKey::Back || code == VirtualKey::Tab || code == VirtualKey::Return ||
                code == VirtualKey::Escape)
                inputListener_->onChar(code);
            break;
        }
        case SDL_TEXTINPUT:
            // One event can carry several characters, and a character beyond 16 bits makes two
            // calls: U+1F600 arrives as 0xD83D, then 0xDE00.
            for (char16_t unit : utf16FromUtf8(event.text.text)) inputListener_->onChar(unit);
            break;
        case SDL_MOUSEMOTION: inputListener_->onMouseMove(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) inputListener_->onKeyDown(VirtualKey::LButton);
            if (event.button.button == SDL_BUTTON_RIGHT) inputListener_->onKeyDown(VirtualKey::RButton);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) inputListener_->onMouseUp(1);
            if (event.button.button == SDL_BUTTON_RIGHT) inputListener_->onMouseUp(2);
            break;
        default: break;
    }
}

void Window::waitForEvent() {
    // With a null event SDL leaves what arrived in the queue for the next pumpEvents. The wait
    // ends after 10 ms at the latest.
    SDL_WaitEventTimeout(nullptr, 10);
}

}  // namespace Platform

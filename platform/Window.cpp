#include "platform/Window.h"

#include "core/base/Errors.h"

#include <SDL.h>

namespace Platform {

Window::Window(const std::string& title, int width, int height, bool windowed)
    : windowed_(windowed) {
    // SDL turns SIGINT and SIGTERM into a quit event, so they end the loop in order.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Base::Errors::Simple(std::string("Window: SDL video failed: ") + SDL_GetError());
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height, flags);
    if (!window_) {
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Base::Errors::Simple("Window: no window: " + error);
    }
}

Window::~Window() {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::show() {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    // A window that appears takes the focus; the focus events that follow keep this up to date.
    active_ = true;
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
        }
    }
}

void Window::waitForEvent() {
    SDL_WaitEventTimeout(nullptr, 10);
}

}  // namespace Platform

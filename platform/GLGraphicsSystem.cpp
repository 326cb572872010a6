/*
 * Creates the OpenGL device for an SDL window, and reports the desktop's mode and moves the
 * window. Device creation has a fixed order: context attributes, context, GL entry points, then
 * swap interval and extension names, after which the GLDevice is given the context. When the
 * context or the entry points fail, the result is null and lastError_ holds the reason until a
 * later failure replaces it.
 */
#include "platform/GLGraphicsSystem.h"

#include "platform/GLDevice.h"
#include "platform/GLFunctions.h"
#include "platform/Window.h"

#include <SDL.h>

namespace Platform {

namespace {

class GLGraphicsSystem : public GraphicsSystem {
public:
    explicit GLGraphicsSystem(SDL_Window* window) : window_(window) {}

    DisplayMode desktopMode() const override {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) != 0) {
            // Without a desktop mode the window's own size stands in, with a 32-bit format.
            int width = 0, height = 0;
            SDL_GetWindowSize(window_, &width, &height);
            return {width, height, Format::A8R8G8B8};
        }
        return {mode.w, mode.h,
                SDL_BITSPERPIXEL(mode.format) == 16 ? Format::R5G6B5 : Format::A8R8G8B8};
    }

    void placeWindow(int32_t x, int32_t y, int32_t width, int32_t height) override {
        SDL_SetWindowSize(window_, width, height);
        SDL_SetWindowPosition(window_, x, y);
    }

    std::unique_ptr<GraphicsDevice> createDevice(const PresentParameters& parameters,
                                                 VertexProcessing) override {
        // SDL reads these attributes while creating the context, so they must be set before it.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GLContext context = SDL_GL_CreateContext(window_);
        if (!context) {
            lastError_ = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
            return nullptr;
        }
        // GL calls need a current context, and SDL_GL_CreateContext has just made this one
        // current.
        std::string missing = gl.load();
        if (!missing.empty()) {
            SDL_GL_DeleteContext(context);
            lastError_ = "the OpenGL driver lacks " + missing;
            return nullptr;
        }
        SDL_GL_SetSwapInterval(parameters.presentImmediately ? 0 : 1);
        std::set<std::string> extensions;
        GLint count = 0;
        gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
        // A core profile has no single extension string, so the names are fetched by index.
        for (GLint i = 0; i < count; ++i)
            extensions.insert(reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, GLuint(i))));
        return std::make_unique<GLDevice>(window_, context, parameters, std::move(extensions));
    }

    std::string lastError() const override { return lastError_; }

private:
    // Borrowed: nothing here destroys it, so it must outlive this object.
    SDL_Window* window_;
    std::string lastError_;
};

}  // namespace

std::unique_ptr<GraphicsSystem> createGLGraphicsSystem(Window* window) {
    if (!window) return nullptr;
    return std::make_unique<GLGraphicsSystem>(window->sdlWindow());
}

}  // namespace Platform

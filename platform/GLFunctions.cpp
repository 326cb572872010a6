/*
 * Fills the one shared table gl with entry point addresses, stopping at the first that SDL cannot
 * find.
 */
#include "platform/GLFunctions.h"

#include <SDL.h>

namespace Platform {

GLFunctions gl;

std::string GLFunctions::load() {
#define PLATFORM_GL_LOAD(type, name)                                          \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));         \
    if (!name) return "gl" #name;
    PLATFORM_GL_FUNCTIONS(PLATFORM_GL_LOAD)
#undef PLATFORM_GL_LOAD
    return {};
}

}  // namespace Platform

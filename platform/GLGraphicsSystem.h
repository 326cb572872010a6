#pragma once

#include "platform/GraphicsDevice.h"

#include <memory>

namespace Platform {

class Window;

// Graphics on the window's OpenGL 3.3 core context. Null when there is no window.
std::unique_ptr<GraphicsSystem> createGLGraphicsSystem(Window* window);

}  // namespace Platform

#pragma once

#include "platform/GraphicsDevice.h"

#include <memory>

namespace Platform {
class Window;
}

// The null device that keeps no record of its calls (a long play's would only grow) and fills no
// pixels (nothing reads them back): the render system of the scripted plays.
std::unique_ptr<Platform::GraphicsSystem> quietNullGraphics(Platform::Window*);

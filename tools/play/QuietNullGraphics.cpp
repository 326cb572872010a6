/*
 * Builds the null graphics system with call recording and pixel keeping switched off; the window
 * is ignored.
 */
#include "tools/play/QuietNullGraphics.h"

#include "platform/NullGraphics.h"

std::unique_ptr<Platform::GraphicsSystem> quietNullGraphics(Platform::Window*) {
    Platform::NullSystemOptions options;
    options.device.recordCalls = false;
    options.device.keepPixels = false;
    return std::make_unique<Platform::NullGraphicsSystem>(options);
}

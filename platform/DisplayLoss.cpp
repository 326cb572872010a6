#include "platform/DisplayLoss.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace Platform {

namespace {

// An Xlib IO error handler; its argument is the display.
using IOErrorHandler = int (*)(void*);

int onDisplayLost(void*) {
    // Only what is safe here: the process state is not to be trusted any more.
    constexpr std::string_view message = "The connection to the display was lost: the game ends.\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
    std::_Exit(1);
}

}  // namespace

void endAtOnceWhenTheDisplayIsLost() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11") return;
    // SDL loaded Xlib itself: look it up without loading it again.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
    if (auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler")))
        set(onDisplayLost);
    dlclose(xlib);
}

}  // namespace Platform

#pragma once

namespace Platform {

// Xlib ends the process through exit() when the connection to the display breaks: the static
// destructors would then run under the loader and sound threads and free GL objects of a dead
// context. On X11 this puts a handler in its place that reports the loss on stderr and ends the
// process at once. Does nothing on other video drivers. Call after SDL's video is up.
void endAtOnceWhenTheDisplayIsLost();

}  // namespace Platform

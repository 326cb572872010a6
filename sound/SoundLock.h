#pragma once

#include <mutex>

namespace Sound {

// Held by every operation of the sound subsystem, on the main thread and on the sound thread.
// Re-entrant, so operations call one another freely.
extern std::recursive_mutex soundLock;

}  // namespace Sound

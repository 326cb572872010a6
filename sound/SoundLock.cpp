#include "sound/SoundLock.h"

namespace Sound {

// Constant-initialised, so it exists before any static initialiser can use it.
std::recursive_mutex soundLock;

}  // namespace Sound

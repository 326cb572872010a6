/*
 * Tests a data path by opening its host file for reading.
 */
#include "sound/SoundFiles.h"

#include "core/res/HostFile.h"

#include <fstream>

namespace Sound {

bool fileExists(const std::string& path) {
    return std::ifstream(hostPath(path)).is_open();
}

}  // namespace Sound

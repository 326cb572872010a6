#include "sound/SoundFiles.h"

#include <algorithm>
#include <fstream>

namespace Sound {

std::string localPath(const std::string& path) {
    std::string local = path;
    std::replace(local.begin(), local.end(), '\\', '/');
    return local;
}

bool fileExists(const std::string& path) {
    return std::ifstream(localPath(path)).is_open();
}

}  // namespace Sound

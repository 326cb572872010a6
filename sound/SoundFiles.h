#pragma once

#include <string>

namespace Sound {

// Whether an input stream opens the data path (backslashes, any letter case; see hostPath).
bool fileExists(const std::string& path);

}  // namespace Sound

#pragma once

#include <string>

namespace Sound {

// Sound paths keep their backslashes ("sounds\horn.wav"); this maps them to the file system's
// separator at the moment a file is opened.
std::string localPath(const std::string& path);

// Whether an input stream opens the path.
bool fileExists(const std::string& path);

}  // namespace Sound

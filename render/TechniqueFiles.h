#pragma once

#include "core/base/Streams.h"
#include "core/res/ResourceTypes.h"

#include <cstdint>
#include <functional>
#include <string>

// Where the technique library and the technique files live, and how they are read.

// "\bin\PC\tech.bin" under the resource path.
std::string techniqueLibraryPath();

// Per define in name order, the first character of its name and of its value: LIGHTMAP = 0 and
// SKINNING = 1 give "L0S1"; no defines give "".
std::string techniqueDefineCode(const TechDefines& defines);

// The file of a technique at a hardware level: "\bin\PC\" under the resource path, the level's
// folder ("ffp\", "sm1\", "sm2\", none for level 3), the name, the define code and ".bin".
std::string techniqueFilePath(const std::string& name, int32_t capsLevel,
                              const TechDefines& defines);

// Opens the file (from the pack being read, if any) and hands it to read, which must consume it
// exactly. A missing, short or corrupt file throws Base::Errors::Simple naming what and the path.
void readTechniqueData(const std::string& path, const char* what,
                       const std::function<void(aistream&)>& read);

// Reads the library into the process-wide state cache; the render device must exist.
void loadTechniqueLibrary();

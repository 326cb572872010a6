#pragma once

#include <string>

namespace Traffic {

class Structure;

// Writes the structure's axis positions to the node file at path through a temporary file of
// this process's own, on the disk and renamed over path once whole, so that no reader ever meets
// half a file. A failed write leaves the old file, writes one line to the diagnostic stream and
// returns false.
bool writeTrafficNodeFile(const Structure& structure, const std::string& path);

}  // namespace Traffic

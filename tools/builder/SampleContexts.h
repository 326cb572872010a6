#pragma once

#include <string>

namespace Builder {

// Writes the stage files of the sample's contexts into bin/ and their packs, one for each
// hardware level, into PC/.
void writeSampleContexts(const std::string& folder, bool compressed);

}  // namespace Builder

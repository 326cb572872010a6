#pragma once

#include <string>

namespace Builder {

// Writes the packs that start-up reads: the start-up pack of each hardware level that has one
// and the pack "startup". They hold nothing yet; each kind of resource adds its entries.
void writeSamplePacks(const std::string& folder, bool compressed);

}  // namespace Builder

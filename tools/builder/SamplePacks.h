#pragma once

#include <string>

namespace Builder {

// Writes the packs that start-up reads: the start-up pack of each hardware level that has one
// and the pack "startup". The shader-model-2 pack carries the start-up techniques, both level
// packs the system font; each kind of resource adds its entries.
void writeSamplePacks(const std::string& folder, bool compressed);

}  // namespace Builder

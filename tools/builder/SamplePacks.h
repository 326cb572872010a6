#pragma once

#include <string>

namespace Builder {

// Every pack of the sample is written as zlib blocks, and its settings say so to the game
// ("system"/"compressPack", which holds for every pack it reads). The GUI pages and textures are
// mostly flat or repeated texels: the global packs shrink about fifty times, the others three to
// ten times, and inflating a pack costs a small part of the time the game's read pace (8 MB/s)
// gives it.
constexpr bool samplePacksCompressed = true;

// Writes the packs that start-up reads: the start-up pack of each hardware level that has one
// and the pack "startup". The shader-model-2 pack carries the start-up techniques, both level
// packs the system font; each kind of resource adds its entries.
void writeSamplePacks(const std::string& folder, bool compressed);

}  // namespace Builder

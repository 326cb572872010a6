#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The detail variants of the level's locations: the suffixes of their contexts and the distances
// that switch between them.
namespace LevelDetail {

// The suffixes of the detail contexts, after the base context: "L", "H".
const std::vector<const char*>& names();

// Two distances per detail name in the same order, for a "detail"/"location_lod" value; a value
// outside 0..2 is clamped into it.
std::vector<float> distances(int32_t locationLod);

// The two wanted detail contexts for a distance d (metres, 0 inside the bound), as indexes into
// the list base, "L", "H": (active, standby), -1 for none.
std::pair<int32_t, int32_t> wantedContexts(const std::vector<float>& distances, float d);

}  // namespace LevelDetail

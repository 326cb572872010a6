#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Streams.h"

namespace Formats {

// A pedestrian type's "res": its figure's scene type, then its voice and its terms.
struct CharacterTypeDesc {
    std::string figure;
    std::string soundSet;
    float timeScale = 1;
    float fareRate = 0.5f;
    int32_t minCarClass = 0;
    int32_t playerFilter = -1;  // any player character
};

void writeCharacterType(aostream& out, const CharacterTypeDesc& type);

// A named list of phrases: key and sound file (under the set's folder) pairs.
struct PhraseListDesc {
    std::string name;
    std::vector<std::pair<std::string, std::string>> phrases;
};

// The voices' "res": the list count, the shared list, then each set.
void writeCharSounds(aostream& out, const PhraseListDesc& shared,
                     const std::vector<PhraseListDesc>& sets);

}  // namespace Formats

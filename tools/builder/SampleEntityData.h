#pragma once

#include <string>

namespace Builder {

// Writes bin/entity.bin: the sample's entity types, command lists, slots and contexts.
void writeSampleEntityData(const std::string& folder);

}  // namespace Builder

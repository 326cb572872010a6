#pragma once

#include "formats/EntityDataWriter.h"

#include <string>

namespace Builder {

// The sample's entity types, command lists, slots and contexts.
Formats::EntityDataDesc sampleEntityData();

// Writes bin/entity.bin: the sample's entity types, command lists, slots and contexts.
void writeSampleEntityData(const std::string& folder);

}  // namespace Builder

#pragma once

#include "core/base/Name.h"
#include "core/base/Streams.h"
#include "core/entity/CommandList.h"
#include "core/entity/EntityType.h"

#include <string>
#include <vector>

// A context as the entity data names it: its name and the name of the slot it belongs to.
struct EntityContextRecord {
    Base::Name name;
    Base::Name slot;
};

// The four tables of the entity data file, each sorted by name identity.
struct EntityData {
    std::vector<EntityType> types;
    std::vector<CommandList> commandLists;
    std::vector<Base::Name> slots;
    std::vector<EntityContextRecord> contexts;
};

// The entity data file under the resource path.
std::string entityDataPath();

// Reads and checks the whole file. Every count, index and dependency word is checked against the
// data; a short, corrupt or overlong file throws Base::Errors::Simple naming fileName.
EntityData readEntityData(aistream& in, const std::string& fileName);

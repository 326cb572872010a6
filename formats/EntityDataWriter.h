#pragma once

#include "core/base/Streams.h"
#include "core/base/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

// The writer of the entity data file ("\bin\entity.bin"): entity types, command lists, slots and
// contexts, in that order. Tables are written in the order given; the reader sorts them.
namespace Formats {

struct EntityStateDesc {
    std::string name;
    int32_t first;
    int32_t end;
};

struct EntityValueDesc {
    int32_t parameter;  // -1: the main data block "dyn"
    int32_t key;
};

struct EntityTypeDesc {
    std::string className;
    std::string typeName;
    std::vector<std::string> parameters;
    std::vector<int32_t> dependencies;
    std::vector<EntityValueDesc> values;
    std::vector<EntityStateDesc> states;
};

struct CommandDesc {
    std::string method;
    Base::VariantList arguments;
};

struct CommandListDesc {
    std::string name;
    std::vector<CommandDesc> commands;
};

struct ContextDesc {
    std::string name;
    std::string slot;
};

struct EntityDataDesc {
    std::vector<EntityTypeDesc> types;
    std::vector<CommandListDesc> commandLists;
    std::vector<std::string> slots;
    std::vector<ContextDesc> contexts;
};

void writeEntityData(aostream& out, const EntityDataDesc& data);
// Writes the file at a data path; throws Base::Errors::Simple when it cannot be written whole.
void saveEntityData(const std::string& path, const EntityDataDesc& data);

}  // namespace Formats

#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Name.h"

#include <cstdint>
#include <vector>

// One value of a type's value table: which parameter it sets, and the key under which a context's
// stage data holds it. Parameter -1 is the entity's main data block, read under the name "dyn".
struct EntityValueEntry {
    int32_t parameter;
    int32_t key;
};

// A named set of selections: selection numbers first .. end-1, selection j being value entry j + 1.
struct EntityState {
    Base::Name name;
    int32_t first;
    int32_t end;
};

// Dependency words: a word whose top four bits are 1 points (low 28 bits) at a list further in the
// table, ended by a word with bit 29; a word with bit 29 ends a chain; any other word is the next
// parameter of the chain.
namespace EntityDependency {
constexpr uint32_t listTag = 1;
constexpr uint32_t endBit = 1u << 29;
constexpr uint32_t indexMask = 0x0fffffff;
inline bool isList(uint32_t word) {
    return word >> 28 == listTag;
}
}  // namespace EntityDependency

// A kind of entity of the entity data: the class made for it and how its parameters are organised.
struct EntityType {
    const Base::ClassInfo* entityClass = nullptr;  // null when the data names no registered class
    Base::Name name;
    std::vector<Base::Name> parameters;
    std::vector<int32_t> dependencies;  // one word per parameter, then the lists
    std::vector<EntityValueEntry> values;
    std::vector<EntityState> states;  // by name identity

    const EntityState* findState(const Base::Name& state) const;
    // Marks every parameter reachable through the dependency table from a marked one.
    void widenDependencies(std::vector<uint8_t>& marks) const;
};

/*
 * Reads the entity data file into four tables and refuses it unless they hold together.
 * readEntityData calls readTables, which reads types, command lists, slots and contexts in file
 * order and sorts each table by name for later binary searches. Each type goes through checkType
 * as soon as it is read, so later walks over its dependency table need no bounds tests. Errors
 * raised on the way gain the file name at the outermost level.
 */
#include "core/entity/EntityData.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/Settings.h"

#include <algorithm>

std::string entityDataPath() {
    return Settings::instance().getString("system", "resourcePath") + "\\bin\\entity.bin";
}

namespace {

using Base::formatString;
using Base::Errors::Simple;

// itemBytes is the fewest bytes one item can take in the stream. The count is tested against it
// before a caller sizes a vector, so a corrupt count is refused before memory is allocated for it.
int32_t readCount(aistream& in, int32_t itemBytes, const char* what) {
    int32_t count = int32_t(readUInt32(in));
    checkCountFits(in, count, itemBytes, what);
    return count;
}

std::vector<Base::Name> readNameVector(aistream& in, const char* what) {
    std::vector<Base::Name> names(size_t(readCount(in, 1, what)));
    for (Base::Name& name : names) name = readName(in);
    return names;
}

std::vector<int32_t> readIntVector(aistream& in, const char* what) {
    std::vector<int32_t> values(size_t(readCount(in, 4, what)));
    for (int32_t& value : values) value = readInt32(in);
    return values;
}

std::vector<EntityValueEntry> readPairVector(aistream& in, const char* what) {
    std::vector<EntityValueEntry> entries(size_t(readCount(in, 8, what)));
    for (EntityValueEntry& entry : entries) {
        entry.parameter = readInt32(in);
        entry.key = readInt32(in);
    }
    return entries;
}

// Lookups run lower_bound with the same operator<, so both orders must stay alike. Equal names are
// not refused; a lookup gets whichever of them the sort put first.
template <class Record>
void sortByName(std::vector<Record>& records) {
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.name < b.name; });
}

// Follows a dependency list to its end word, which must lie inside the table.
void checkDependencyList(const EntityType& type, uint32_t start) {
    using namespace EntityDependency;
    size_t count = type.parameters.size();
    // A start beyond the table fails on the first pass, and because i only grows, a list without
    // an end word stops at the table's end instead of looping.
    for (size_t i = start;; ++i) {
        if (i >= type.dependencies.size())
            throw Simple(formatString("type \"%s\": a dependency list runs past its table",
                                      type.name.c_str()));
        uint32_t item = uint32_t(type.dependencies[i]);
        if ((item & indexMask) >= count)
            throw Simple(
                formatString("type \"%s\": dependency list word %zu names parameter %u of %zu",
                             type.name.c_str(), i, item & indexMask, count));
        if (item & endBit) return;
    }
}

void checkType(const EntityType& type) {
    using namespace EntityDependency;
    const char* name = type.name.c_str();
    size_t parameters = type.parameters.size();
    if (type.dependencies.size() < parameters)
        throw Simple(formatString("type \"%s\": %zu dependency words for %zu parameters", name,
                                  type.dependencies.size(), parameters));
    // The first words of the table belong to the parameters, one each. A word is a list's start
    // index, an end word that leads no further, or directly the index of one parameter.
    for (size_t p = 0; p < parameters; ++p) {
        uint32_t word = uint32_t(type.dependencies[p]);
        if (isList(word))
            checkDependencyList(type, word & indexMask);
        else if (!(word & endBit) && word >= parameters)
            throw Simple(formatString("type \"%s\": dependency of parameter %zu names parameter %u",
                                      name, p, word));
    }
    // Parameter i starts with selection i, value entry i + 1, and entry 0 follows every fresh
    // activation.
    if (!type.values.empty() || parameters > 0) {
        // With 2 parameters at least 3 entries are needed: entry 0, then entries 1 and 2 for the
        // starting selections 0 and 1.
        if (type.values.size() < parameters + 1)
            throw Simple(formatString("type \"%s\": %zu values for %zu parameters", name,
                                      type.values.size(), parameters));
    }
    for (size_t i = 0; i < type.values.size(); ++i) {
        int32_t parameter = type.values[i].parameter;
        if (parameter < -1 || parameter >= int32_t(parameters))
            throw Simple(formatString("type \"%s\": value %zu sets parameter %d of %zu", name, i,
                                      parameter, parameters));
    }
    // Entry 0 is not a selection, so 5 values give 4 selections: a state may span 1 .. 4 but not 1
    // .. 5. An empty table gives -1, which refuses every state, even 0 .. 0.
    int32_t selections = int32_t(type.values.size()) - 1;
    for (const EntityState& state : type.states)
        if (state.first < 0 || state.first > state.end || state.end > selections)
            throw Simple(formatString("type \"%s\": state \"%s\" selects %d .. %d of %d", name,
                                      state.name.c_str(), state.first, state.end,
                                      std::max(selections, 0)));
}

EntityType readType(aistream& in) {
    EntityType type;
    type.entityClass = readClassRef(in);
    type.name = readName(in);
    type.parameters = readNameVector(in, "parameter names");
    type.dependencies = readIntVector(in, "dependency table");
    type.values = readPairVector(in, "value table");
    type.states.resize(size_t(readCount(in, 9, "states")));
    for (EntityState& state : type.states) {
        state.name = readName(in);
        state.first = readInt32(in);
        state.end = readInt32(in);
    }
    sortByName(type.states);
    checkType(type);
    return type;
}

CommandList readCommandList(aistream& in) {
    CommandList list;
    list.name = readName(in);
    list.commands.resize(size_t(readCount(in, 5, "commands")));
    for (Command& command : list.commands) {
        command.method = readName(in);
        readValueVector(in, command.arguments);
    }
    return list;
}

EntityData readTables(aistream& in) {
    EntityData data;
    // 18 is one byte each for the class reference and the name, plus the four 4-byte counts that
    // readType reads.
    data.types.resize(size_t(readCount(in, 18, "entity types")));
    for (EntityType& type : data.types) type = readType(in);
    sortByName(data.types);

    data.commandLists.resize(size_t(readCount(in, 5, "command lists")));
    for (CommandList& list : data.commandLists) list = readCommandList(in);
    sortByName(data.commandLists);

    data.slots = readNameVector(in, "slots");
    std::sort(data.slots.begin(), data.slots.end());

    data.contexts.resize(size_t(readCount(in, 2, "contexts")));
    for (EntityContextRecord& context : data.contexts) {
        context.name = readName(in);
        context.slot = readName(in);
    }
    sortByName(data.contexts);

    if (in.tell() != in.size())
        throw Simple(formatString("%d bytes follow the context table", in.size() - in.tell()));
    return data;
}

}  // namespace

EntityData readEntityData(aistream& in, const std::string& fileName) {
    try {
        return readTables(in);
    } catch (const Base::Errors::Unknown& error) {
        throw Simple(formatString("%s: %s", fileName.c_str(), error.message().c_str()));
    }
}

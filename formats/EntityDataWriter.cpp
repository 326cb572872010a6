/*
 * Writes the entity data as four tables, one after another, to a stream or a file. Tables start
 * with their count and hold their entries in the order given, with nested tables written the same
 * way. Nothing marks where a table begins, so leaving out or moving a single field shifts
 * everything a reader takes after it. saveEntityData wraps writeEntityData with opening and
 * closing the file.
 */
#include "formats/EntityDataWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/FileStreams.h"

namespace Formats {

namespace {

void writeCount(aostream& out, size_t count) {
    writeUInt32(out, uint32_t(count));
}

// The two names are followed by four tables. An empty one still writes its count of 0, since a
// table is known only by its position.
void writeType(aostream& out, const EntityTypeDesc& type) {
    writeString(out, type.className);
    writeString(out, type.typeName);
    writeCount(out, type.parameters.size());
    for (const std::string& parameter : type.parameters) writeString(out, parameter);
    writeCount(out, type.dependencies.size());
    for (int32_t word : type.dependencies) writeInt32(out, word);
    writeCount(out, type.values.size());
    for (const EntityValueDesc& value : type.values) {
        writeInt32(out, value.parameter);
        writeInt32(out, value.key);
    }
    writeCount(out, type.states.size());
    for (const EntityStateDesc& state : type.states) {
        writeString(out, state.name);
        writeInt32(out, state.first);
        writeInt32(out, state.end);
    }
}

}  // namespace

void writeEntityData(aostream& out, const EntityDataDesc& data) {
    writeCount(out, data.types.size());
    for (const EntityTypeDesc& type : data.types) writeType(out, type);

    writeCount(out, data.commandLists.size());
    for (const CommandListDesc& list : data.commandLists) {
        writeString(out, list.name);
        writeCount(out, list.commands.size());
        for (const CommandDesc& command : list.commands) {
            writeString(out, command.method);
            writeValueVector(out, command.arguments);
        }
    }

    writeCount(out, data.slots.size());
    for (const std::string& slot : data.slots) writeString(out, slot);

    writeCount(out, data.contexts.size());
    for (const ContextDesc& context : data.contexts) {
        writeString(out, context.name);
        writeString(out, context.slot);
    }
}

void saveEntityData(const std::string& path, const EntityDataDesc& data) {
    aofstream out(path, modeWrite);
    // Checked before any encoding, so a bad path is reported as such and not as a partial write.
    if (!out.isOpen())
        throw Base::Errors::Simple(Base::formatString("%s cannot be written", path.c_str()));
    writeEntityData(out, data);
    // The save counts as done only once close() reports success, so this result must not be
    // dropped.
    if (!out.close())
        throw Base::Errors::Simple(Base::formatString("%s was not written whole", path.c_str()));
}

}  // namespace Formats

/*
 * Writes technique files to a stream or into memory, and a technique library to disk. The lists of
 * a technique file go out as a count followed by the entries, and the in-memory form runs the same
 * writer twice.
 */
#include "formats/TechniqueWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/FileStreams.h"

namespace Formats {

namespace {

void writeNamedStates(aostream& out,
                      const std::vector<std::pair<std::string, DeviceStateRecord>>& states) {
    writeUInt32(out, uint32_t(states.size()));
    for (const auto& [name, state] : states) {
        writeString(out, name);
        writeDeviceState(out, state);
    }
}

}  // namespace

void writeTechniqueFile(aostream& out, const TechniqueFileDesc& file) {
    writeUInt32(out, uint32_t(file.parameters.size()));
    for (const auto& [name, value] : file.parameters) {
        writeString(out, name);
        writeValue(out, value);
    }
    // Both lists have the same layout, so only their order tells them apart in the file.
    writeNamedStates(out, file.namedStates);
    writeNamedStates(out, file.globalBindings);
    writeUInt32(out, uint32_t(file.fixedStates.size()));
    for (const DeviceStateRecord& state : file.fixedStates) writeDeviceState(out, state);
}

Bytes techniqueFileBytes(const TechniqueFileDesc& file) {
    // The first pass serves to find the size, the second fills a buffer of exactly that size. Both
    // have to write the same number of bytes, so writeTechniqueFile must depend on nothing but the
    // file.
    aocstream counter;
    writeTechniqueFile(counter, file);
    Bytes bytes(size_t(counter.tell()));
    aomstream memory(bytes.data(), int32_t(bytes.size()));
    writeTechniqueFile(memory, file);
    return bytes;
}

void saveTechniqueLibrary(const std::string& path, const std::vector<DeviceStateRecord>& states) {
    aofstream out(path, modeWrite);
    if (!out.isOpen())
        throw Base::Errors::Simple(Base::formatString("%s cannot be written", path.c_str()));
    writeTechniqueLibrary(out, states);
    if (!out.close())
        throw Base::Errors::Simple(Base::formatString("%s was not written whole", path.c_str()));
}

}  // namespace Formats

/*
 * Builds and saves the two stage files of a context. Values are appended to one shared byte block,
 * and the offsets handed back are what the records' key offsets refer to. Saving writes the block
 * raw and the records as counted lists.
 */
#include "formats/StageFileWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/FileStreams.h"
#include "formats/BytesOut.h"

namespace Formats {

namespace {

void saveFile(const std::string& path, const std::function<void(aostream&)>& write) {
    aofstream out(path, modeWrite);
    if (!out.isOpen()) throw Base::Errors::Simple(path + " cannot be written");
    write(out);
    // The result of close is the only check on what write put out, so a failure here has to throw
    // too.
    if (!out.close()) throw Base::Errors::Simple(path + " was not written whole");
}

}  // namespace

int32_t StageFilesDesc::addValue(const std::function<void(aostream&)>& write) {
    // Taken before writing, so it marks the start of the value: with 12 bytes already in states,
    // the new value gets offset 12.
    auto offset = int32_t(states.size());
    BytesOut out(states);
    write(out);
    return offset;
}

void writeStageEntity(aostream& out, const std::vector<StageRecordDesc>& records) {
    writeUInt32(out, uint32_t(records.size()));
    for (const StageRecordDesc& record : records) {
        writeString(out, record.typeName);
        writeUInt32(out, uint32_t(record.selections.size()));
        for (int32_t selection : record.selections) writeInt32(out, selection);
        writeUInt32(out, uint32_t(record.keyOffsets.size()));
        // Pairs go out in the order given. Nothing here sorts them, so the caller has to supply
        // the keys ascending.
        for (const auto& [key, offset] : record.keyOffsets) {
            writeInt32(out, key);
            writeInt32(out, offset);
        }
    }
}

void saveStageFiles(const std::string& folder, const std::string& context,
                    const StageFilesDesc& stage) {
    saveFile(folder + "/" + context + "_states.bin", [&](aostream& out) {
        writeBytes(out, stage.states.data(), int32_t(stage.states.size()), "the stage values");
    });
    saveFile(folder + "/" + context + "_entity.bin",
             [&](aostream& out) { writeStageEntity(out, stage.records); });
}

}  // namespace Formats

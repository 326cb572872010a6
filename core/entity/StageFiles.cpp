/*
 * Loads a context's stage data and the table that says where values lie in it. readStageFiles
 * reads the states file whole first, because its size is the bound that readStageTypes checks
 * offsets against. The records are then sorted by name, and their keys are required to ascend,
 * which is what lets findKey search by halving.
 */
#include "core/entity/StageFiles.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/FileStreams.h"
#include "core/res/IResourceMgr.h"
#include "core/res/ResFile.h"

#include <algorithm>

using Base::formatString;
using Base::Errors::Simple;

namespace {

// The open mode of stage files: read whole into memory.
constexpr uint32_t stageFileMode = modeRead | modeInMemory;

// itemBytes is the least an item takes in the stream; the check comes before the callers size a
// vector by the count.
int32_t readCount(aistream& in, int32_t itemBytes, const char* what) {
    int32_t count = int32_t(readUInt32(in));
    checkCountFits(in, count, itemBytes, what);
    return count;
}

StageTypeRecord readRecord(aistream& in, int32_t stageSize) {
    StageTypeRecord record;
    record.name = readName(in);
    record.selections.resize(size_t(readCount(in, 4, "value selections")));
    for (int32_t& selection : record.selections) selection = readInt32(in);
    record.keyOffsets.resize(size_t(readCount(in, 8, "key offsets")));
    for (size_t i = 0; i < record.keyOffsets.size(); ++i) {
        StageKeyOffset& entry = record.keyOffsets[i];
        entry.key = readInt32(in);
        entry.offset = readInt32(in);
        // findKey's binary search needs strict order, which also rules out duplicates: keys 3, 7,
        // 7 throw at the third.
        if (i > 0 && entry.key <= record.keyOffsets[i - 1].key)
            throw Simple(formatString("type \"%s\": key %d does not follow key %d in ascending order",
                                      record.name.c_str(), entry.key,
                                      record.keyOffsets[i - 1].key));
        // An offset equal to stageSize passes: it marks the end of the data.
        if (entry.offset < 0 || entry.offset > stageSize)
            throw Simple(formatString(
                "type \"%s\": key %d lies at byte %d, outside the %d bytes of the stage data",
                record.name.c_str(), entry.key, entry.offset, stageSize));
    }
    return record;
}

Base::RCRef<ResFile> openStageFile(IResourceMgr& resources, const std::string& path) {
    Base::RCRef<ResFile> file = resources.getFile(path, stageFileMode);
    if (!file->isOpen()) throw Simple(path + ": the stage file cannot be opened");
    return file;
}

}  // namespace

// Among keys 2, 5 and 9 a search for 6 stops at 9, which differs, so the result is null. The
// pointer leads into keyOffsets and lasts as long as that vector is unchanged.
const StageKeyOffset* StageTypeRecord::findKey(int32_t key) const {
    auto position = std::lower_bound(
        keyOffsets.begin(), keyOffsets.end(), key,
        [](const StageKeyOffset& entry, int32_t value) { return entry.key < value; });
    return position != keyOffsets.end() && position->key == key ? &*position : nullptr;
}

std::vector<StageTypeRecord> readStageTypes(aistream& in, int32_t stageSize,
                                            const std::string& fileName) {
    try {
        // A record holds at least a name's length byte and two counts.
        std::vector<StageTypeRecord> records(size_t(readCount(in, 9, "type records")));
        for (StageTypeRecord& record : records) record = readRecord(in, stageSize);
        if (in.tell() != in.size())
            throw Simple(formatString("%d bytes follow the last record", in.size() - in.tell()));
        // Sorting puts equal names side by side, where adjacent_find can see them.
        std::sort(records.begin(), records.end(),
                  [](const StageTypeRecord& a, const StageTypeRecord& b) { return a.name < b.name; });
        auto twice = std::adjacent_find(
            records.begin(), records.end(),
            [](const StageTypeRecord& a, const StageTypeRecord& b) { return a.name == b.name; });
        if (twice != records.end())
            throw Simple(formatString("type \"%s\" is listed twice", twice->name.c_str()));
        return records;
    } catch (const Base::Errors::Unknown& error) {
        // The record readers do not know which file they read, so its name is put in front here.
        throw Simple(fileName + ": " + error.message());
    }
}

StageFiles readStageFiles(IResourceMgr& resources, const std::string& basePath) {
    StageFiles files;
    const std::string statesPath = basePath + "_states.bin";
    aifstream states;
    states.open(openStageFile(resources, statesPath));
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(states.size()));
    if (states.read(bytes->data(), states.size()) != states.size())
        throw Simple(statesPath + ": the stage file was not read whole");
    // Filled while still writable, then shared as const bytes.
    files.data = std::move(bytes);

    const std::string entityPath = basePath + "_entity.bin";
    aifstream entity;
    entity.open(openStageFile(resources, entityPath));
    files.types = readStageTypes(entity, int32_t(files.data->size()), entityPath);
    return files;
}

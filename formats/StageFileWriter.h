#pragma once

#include "core/base/Streams.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The writer of a context's two stage files: "<context>_states.bin", the raw parameter values,
// and "<context>_entity.bin", per type the context's value selections and where each value key
// lies in the states file.
namespace Formats {

using Bytes = std::vector<uint8_t>;

struct StageRecordDesc {
    std::string typeName;
    std::vector<int32_t> selections;
    std::vector<std::pair<int32_t, int32_t>> keyOffsets;  // {value key, byte offset}, keys ascending
};

struct StageFilesDesc {
    Bytes states;
    std::vector<StageRecordDesc> records;

    // Appends what write puts out to the states and returns its offset.
    int32_t addValue(const std::function<void(aostream&)>& write);
};

void writeStageEntity(aostream& out, const std::vector<StageRecordDesc>& records);
// Writes both files of the context into a folder; throws Base::Errors::Simple when one cannot be
// written whole.
void saveStageFiles(const std::string& folder, const std::string& context,
                    const StageFilesDesc& stage);

}  // namespace Formats

#pragma once

#include "core/base/Name.h"
#include "core/base/Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IResourceMgr;

// Where one value key of a type lies in a context's stage data.
struct StageKeyOffset {
    int32_t key;
    int32_t offset;
};

// A type's record in a context's stage data: the context's selections for it, and the offsets of
// its values, in ascending key order.
struct StageTypeRecord {
    Base::Name name;
    std::vector<int32_t> selections;
    std::vector<StageKeyOffset> keyOffsets;

    const StageKeyOffset* findKey(int32_t key) const;
};

using StageBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The two stage files of a context: "_states.bin" whole, and the records of "_entity.bin".
struct StageFiles {
    StageBytes data;
    std::vector<StageTypeRecord> types;  // by name identity
};

// Reads the records of "_entity.bin", sorted by name identity. Keys must ascend and every offset
// must lie within the stageSize bytes of the stage data; a short, corrupt or overlong file, or a
// type listed twice, throws Base::Errors::Simple naming fileName.
std::vector<StageTypeRecord> readStageTypes(aistream& in, int32_t stageSize,
                                            const std::string& fileName);

// Reads basePath followed by "_states.bin" and "_entity.bin" through the resource manager (from
// its cache when a pack held them, else from disk). A missing or bad file throws
// Base::Errors::Simple naming it.
StageFiles readStageFiles(IResourceMgr& resources, const std::string& basePath);

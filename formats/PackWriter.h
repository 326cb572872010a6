#pragma once

#include "core/base/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Formats {

using Bytes = std::vector<uint8_t>;

// Writes packs: entries of a header (a count and tagged values, which is the entry's cache key)
// followed by the files the entry's loader opens, each a uint32 count and its bytes.
class PackWriter {
public:
    // A plain file entry, read into memory when the pack is read (mode holds modeInMemory).
    // Header values are made with ResourceKeys, so that they equal the getters' keys.
    void addFile(const std::string& name, const Bytes& bytes, int32_t mode);
    // Any entry: its header and the files its loader will open, in order.
    void addEntry(const Base::VariantList& header, const std::vector<Bytes>& files = {});

    const Bytes& content() const { return content_; }
    // Writes the pack to a host path, plain or as zlib blocks; throws Base::Errors::Simple.
    void write(const std::string& path, bool compressed) const;

private:
    Bytes content_;
};

// The compressed form of a pack's content: its uint64 size, then blocks of at most blockSize
// bytes, each a uint32 length and one zlib stream.
Bytes compressPack(const Bytes& content, uint32_t blockSize = 65536);

}  // namespace Formats
